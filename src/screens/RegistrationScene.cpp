// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/RegistrationScene.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/World.h"

// ---- ChoiceButton ----

glm::vec4 ChoiceButton::StateTint() const {
  // White leaves the button's own colours unchanged, so a choice that is made does not take on the
  // base class's look for a disabled button.
  if (!interactable_) return glm::vec4(1.0f);
  return UiButton::StateTint();
}

// A made choice is held at 8 percent over its normal size; while the button can be pressed, the
// base class decides the scale.
float ChoiceButton::StateScale() const { return interactable_ ? UiButton::StateScale() : 1.08f; }

// The mark is set again from interactable_ on each run, so callers only switch the button, and a
// change made to "Chosen" directly does not last. A button without that child is left as it is.
void ChoiceButton::LateUpdate() {
  if (engine::Object* mark = object().FindChild("Chosen")) mark->SetActive(!interactable_);
}

// ---- RegistrationScene ----

RegistrationScene::RegistrationScene() : color10PercTransparent(0.0f, 0.0f, 0.0f, 0.3f) {}

// A key that is absent keeps the default name from the header. These names must be set before
// Awake, which looks the fields up by them.
void RegistrationScene::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  emailName_ = s.value("sInputFieldEmail", emailName_);
  birthName_ = s.value("sInputFieldBirth", birthName_);
  diagnosisName_ = s.value("sInputFieldDiagnosis", diagnosisName_);
  dateDiagnosisName_ = s.value("sInputFieldDateDiagnosis", dateDiagnosisName_);
}

void RegistrationScene::Awake() {
  Register("OnButtonBoy", [this] { OnButtonBoy(); });
  Register("OnButtonGirl", [this] { OnButtonGirl(); });
  Register("OnButtonNext", [this] { OnButtonNext(); });
  Register("OnButtonSkip", [this] { OnButtonSkip(); });
  Register("ShowButtonSkip", [this] { ShowButtonSkip(); });
  // A field that is not found is only logged: its pointer stays null, and FieldText later reads it
  // as empty text.
  auto field = [this](const std::string& name) {
    engine::Object* o = world().FindAny(name);
    if (!o) engine().log().Warning("registration: no input field \"" + name + "\"");
    return o;
  };
  sInputFieldEmail = field(emailName_);
  sInputFieldBirth = field(birthName_);
  sInputFieldDiagnosis = field(diagnosisName_);
  sInputFieldDateDiagnosis = field(dateDiagnosisName_);
}

void RegistrationScene::Start() {
  buttonNext = world().Find("ButtonNext");
  textButtonNext = world().Find("TextButtonNext");
  // Taken before Update starts to overwrite the label's colour; read later, it could be the faded
  // colour, and the label would never return to its own.
  if (auto* label = textButtonNext ? textButtonNext->GetComponent<engine::UiText>() : nullptr) colorNext = label->color;
  buttonSkip = world().Find("ButtonSkip");
  if (buttonSkip)
    buttonSkip->SetActive(false);
  else
    engine().log().Warning("registration: no \"ButtonSkip\"");
  if (!s_openedFrom.empty()) {
    // A parent who came here on purpose may change their mind at once.
    returnTo_ = s_openedFrom;
    // The request counts for one opening only. Left set, it would make the next registration
    // screen show its skip at once and return to the wrong place.
    s_openedFrom.clear();
    ShowButtonSkip();
    return;
  }
  // Invoke goes by the name that Awake registered, so the two strings must stay the same.
  Invoke("ShowButtonSkip", kSkipDelay);
}

// With "a@b" the "@" is at 1 and passes; "@b" has it at 0 and fails, as does text without one.
// What follows the "@" is not looked at, so "a@" passes too.
bool RegistrationScene::LooksLikeEmail(const std::string& text) {
  const auto at = text.find('@');
  return !text.empty() && at != std::string::npos && at >= 1;
}

// An input field is preferred to a plain text control on the same object; a null object, or one
// with neither, gives empty text.
std::string RegistrationScene::FieldText(const engine::Object* field) const {
  if (!field) return {};
  if (auto* input = field->GetComponent<engine::UiInputField>()) return input->GetText();
  if (auto* text = field->GetComponent<engine::UiText>()) return text->GetText();
  return {};
}

// The e-mail text is read again on each update, so the next button and its label follow the typing
// without a change handler.
void RegistrationScene::Update() {
  const bool ready = LooksLikeEmail(FieldText(sInputFieldEmail));
  if (auto* button = buttonNext ? buttonNext->GetComponent<engine::UiSelectable>() : nullptr) {
    button->SetInteractable(ready);
  }
  if (auto* label = textButtonNext ? textButtonNext->GetComponent<engine::UiText>() : nullptr) {
    label->color = ready ? colorNext : color10PercTransparent;
  }
}

void RegistrationScene::SetPressable(const std::string& name, bool on) {
  engine::Object* o = world().FindAny(name);
  auto* button = o ? o->GetComponent<engine::UiSelectable>() : nullptr;
  if (button)
    button->SetInteractable(on);
  else
    engine().log().Warning("registration: no button \"" + name + "\"");
}

// intBoy is 1 for a boy, 0 for a girl and -1 until one is pressed. The pressed button is locked
// and the other freed, so the choice can be changed but not taken back.
void RegistrationScene::OnButtonBoy() {
  intBoy = 1;
  SetPressable("ButtonBoy", false);
  SetPressable("ButtonGirl", true);
}

void RegistrationScene::OnButtonGirl() {
  intBoy = 0;
  SetPressable("ButtonGirl", false);
  SetPressable("ButtonBoy", true);
}

// The e-mail check lies in Update, which keeps the button locked until the text passes. The other
// fields may be empty and are stored that way.
void RegistrationScene::OnButtonNext() {
  // Stored as plain text values and never used to build anything else.
  engine::SettingsStore& settings = engine().settings();
  settings.SetString("RegistrationEmail", FieldText(sInputFieldEmail));
  settings.SetString("RegistrationBirth", FieldText(sInputFieldBirth));
  settings.SetString("RegistrationDiagnosis", FieldText(sInputFieldDiagnosis));
  settings.SetString("RegistrationDateDiagnosis", FieldText(sInputFieldDateDiagnosis));
  // Stored as "1", "0", or "-1" when neither button was pressed.
  settings.SetString("RegistrationGenderBoy", std::to_string(intBoy));
  settings.Save();
  engine().log().Info("registration: details stored");
  Leave();
}

// returnTo_ is the home screen unless Start took over a screen name from OpenFrom.
void RegistrationScene::Leave() { world().LoadScreen(returnTo_); }

// Only the fact of skipping is stored; whatever was typed into the fields is dropped.
void RegistrationScene::OnButtonSkip() {
  engine().settings().SetString("RegistrationSkipped", "RegistrationSkipped");
  engine().settings().Save();
  engine().log().Info("registration: skipped");
  Leave();
}

void RegistrationScene::ShowButtonSkip() {
  if (buttonSkip) buttonSkip->SetActive(true);
}
