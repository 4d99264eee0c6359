// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "content/ScreenNames.h"
#include "engine/Component.h"
#include "engine/UiElements.h"

namespace engine {
class Object;
}

// A button that stays in full colour while it cannot be pressed, for a
// choice that is made: it grows a little and shows its child "Chosen".
class ChoiceButton : public engine::UiButton {
 public:
  glm::vec4 StateTint() const override;
  float StateScale() const override;
  void LateUpdate() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }
};

// Takes the parent's e-mail address and the child's details, stores them in
// the platform settings, and goes on to the home screen. A skip button shows
// after three minutes.
class RegistrationScene : public engine::Component {
 public:
  static constexpr float kSkipDelay = 180.0f;

  RegistrationScene();
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }

  void OnButtonBoy();
  void OnButtonGirl();
  void OnButtonNext();
  void OnButtonSkip();
  void ShowButtonSkip();

  // The next registration screen was opened on purpose from `screen` (the
  // parents' corner): its skip shows at once and both buttons return there.
  // Without it the screen is the first-run one and goes on to the home screen.
  static void OpenFrom(const std::string& screen) { s_openedFrom = screen; }

  // Something before the first "@": enough to look like an address.
  static bool LooksLikeEmail(const std::string& text);

  // The four input fields, named in the layout.
  engine::Object* sInputFieldEmail = nullptr;
  engine::Object* sInputFieldBirth = nullptr;
  engine::Object* sInputFieldDiagnosis = nullptr;
  engine::Object* sInputFieldDateDiagnosis = nullptr;
  int32_t intBoy = -1;
  engine::Object* buttonNext = nullptr;
  engine::Object* textButtonNext = nullptr;
  engine::Object* buttonSkip = nullptr;
  glm::vec4 color10PercTransparent{0.0f};
  glm::vec4 colorNext{0.0f, 0.0f, 0.0f, 1.0f};

  // Forgets the class-wide state, as at a process start.
  static void ResetClassState() { s_openedFrom.clear(); }

 private:
  std::string FieldText(const engine::Object* field) const;
  void SetPressable(const std::string& name, bool on);
  void Leave();

  static inline std::string s_openedFrom;
  std::string returnTo_ = screen_names::kHome;

  std::string emailName_ = "InputFieldEmail";
  std::string birthName_ = "InputFieldBirth";
  std::string diagnosisName_ = "InputFieldDiagnosis";
  std::string dateDiagnosisName_ = "InputFieldDateDiagnosis";
};
