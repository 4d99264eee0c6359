// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/ParentCorner.h"

#include <algorithm>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "content/ThemeTable.h"
#include "engine/Catalog.h"
#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/LanguageChoice.h"
#include "screens/PermissionScreens.h"
#include "screens/RegistrationScene.h"
#include "screens/SelectionMarker.h"
#include "screens/SupportLinks.h"
#include "screens/UiSwitch.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/TimeFunctions.h"

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr auto& kSessionLengths = Global::SESSION_LENGTHS;

}  // namespace

int ParentCorner::SessionLengthFor(int button) {
  return button >= 1 && button <= kSessionButtons ? kSessionLengths[button - 1] : 20;
}

int ParentCorner::ButtonForSessionLength(int length) {
  for (int k = 1; k < kSessionButtons; ++k) {
    if (kSessionLengths[k - 1] == length) return k;
  }
  return kSessionButtons;
}

std::string ParentCorner::Tip(int c) {
  TipForParents::SetUpTips();
  switch (c) {
    case 1:
      return TipForParents::s1;
    case 2:
      return TipForParents::SessionTip(Global::numPuzzlesInSession);
    case 3:
      return TipForParents::s3;
    case 4:
      return TipForParents::s4;
    case 5:
      return TipForParents::s5;
    case 6:
      return TipForParents::s6;
    case 7:
      return TipForParents::s7;
    default:
      return "";
  }
}

void ParentCorner::Awake() {
  for (int k = 1; k <= kTabs; ++k) {
    Register("OnButton" + std::to_string(k), [this, k] { OnButtonTab(k); });
  }
  for (int k = 1; k <= kSessionButtons; ++k) {
    Register("OnButtonPuz" + std::to_string(k), [this, k] { OnButtonPuz(k); });
  }
  Register("OnButtonSendMail", [this] { OnButtonSendMail(); });
  Register("OnButtonWeb", [this] { OnButtonWeb(); });
  Register("OnButtonLanguage", [this] { OnButtonLanguage(); });
  Register("OnButtonBack", [this] { OnButtonBack(); });
  Register("OnButtonQuit", [this] { OnButtonQuit(); });
  for (int k = 1; k <= ThemeTable::Count(); ++k) {
    Register("OnButtonPlayTimePreview" + std::to_string(k), [this, k] { OnButtonPlayTimePreview(k); });
  }
  Register("OnButtonRegistration", [this] { OnButtonRegistration(); });
}

void ParentCorner::Start() {
  Global::bPlaytimePreview = false;
  // The session length kept from an earlier run is the one shown.
  Global::EnsureStarted();
  SetAllGalleryButtons();
  SetProgressIndicators();
  SetNumPuzzlesBeforePlayTimeButtons();
  SetTipOfTheDay();
  UpdateAllTexts();
  ShowLanguage();
  // A phone or tablet app is not quit from inside, nor is a page in a browser.
  const auto& platform = engine().platform();
  if (platform.IsAndroid() || platform.IsIOS() || platform.PlatformName() == "Emscripten") {
    if (engine::Object* quit = world().Find("ButtonQuit")) quit->SetActive(false);
  }
}

void ParentCorner::OnButtonTab(int k) {
  if (k < 1 || k > kTabs) return;
  currentTabNumber = k;
  engine().log().Info("ParentCorner: tab " + std::to_string(k));
  SetAllGalleryButtons();
}

void ParentCorner::SetAllGalleryButtons() {
  for (int k = 1; k <= kTabs; ++k) {
    const std::string n = std::to_string(k);
    ui_switch::SetPressable(world(), "Button" + n, k != currentTabNumber);
    ui_switch::EnableCanvas(world(), "Canvas" + n, k == currentTabNumber);
  }
  const std::string current = "Button" + std::to_string(currentTabNumber);
  engine::Object* button = world().Find(current);
  engine::Object* label = button && button->ChildCount() > 0 ? button->Child(0) : nullptr;
  selection_marker::PlaceOver(world(), "ImageCurrentTab", current, ui_switch::GetText(label));
}

// Counters of an earlier week show as 0: the week is that of the clock now,
// not of the last solved puzzle.
void ParentCorner::SetProgressIndicators() {
  const std::string today = TimeFunctions::GetTodayDayOfWeek3Letters();
  ui_switch::SetText(world().Find("TextPuzzlesSolvedToday"),
                     std::to_string(IncrementPuzzleCounter::CountForDay(today)));
  for (const char* day : kDays) {
    ui_switch::SetText(world().Find(std::string("Text") + day),
                       std::to_string(IncrementPuzzleCounter::CountForDay(day)));
  }
  selection_marker::PlaceOver(world(), "ImageToday", "Day" + today, "", 12.0f);
}

void ParentCorner::SetNumPuzzlesBeforePlayTimeButtons() {
  numPuzzlesBeforePlayTimeButton = ButtonForSessionLength(Global::numPuzzlesInSession);
  for (int k = 1; k <= kSessionButtons; ++k) {
    ui_switch::SetPressable(world(), "ButtonPuz" + std::to_string(k), k != numPuzzlesBeforePlayTimeButton);
  }
  selection_marker::PlaceOver(world(), "ImageSelectedPuz", "ButtonPuz" + std::to_string(numPuzzlesBeforePlayTimeButton),
                              std::to_string(SessionLengthFor(numPuzzlesBeforePlayTimeButton)));
  const auto length = static_cast<unsigned long>(SessionLengthFor(numPuzzlesBeforePlayTimeButton));
  ui_switch::SetTranslatedText(world().Find("TextSessionUnit"), engine::TrN("puzzle", "puzzles", length));
  auto& store = engine().settings();
  store.SetInt(kNumPuzzlesInSession, Global::numPuzzlesInSession);
  store.Save();
}

void ParentCorner::OnButtonPuz(int k) {
  numPuzzlesBeforePlayTimeButton = k;
  SetGlobal();
  SetNumPuzzlesBeforePlayTimeButtons();
  // The tip about Playtime names the length just chosen.
  if (shownTip_ == 2) ShowTip(2);
}

void ParentCorner::SetGlobal() {
  Global::numPuzzlesInSession = SessionLengthFor(numPuzzlesBeforePlayTimeButton);
  // A child already past the new length gets Playtime after the next puzzle.
  if (Global::puzzleNumInThisSession > Global::numPuzzlesInSession - 1) {
    Global::puzzleNumInThisSession = Global::numPuzzlesInSession - 1;
  }
}

void ParentCorner::SetTipOfTheDay() {
  auto& store = engine().settings();
  const int c = store.HasKey(kTipOfTheDayCounter) ? store.GetInt(kTipOfTheDayCounter) : 3;
  shownTip_ = c;
  ShowTip(c);
  // c + 1 in a wider type: a stored value at the top of the range must not wrap.
  const long long next = static_cast<long long>(c) + 1;
  store.SetInt(kTipOfTheDayCounter, next >= 8 ? 1 : static_cast<int>(next));
  store.Save();
}

std::string ParentCorner::ShownTip(int c) {
  if (c == 2) {
    // The Playtime tip names the current length: a text with a number.
    const int n = Global::numPuzzlesInSession;
    std::string t = engine::TrN(
        "Your child is rewarded with Playtime for every %d puzzle solved. To change the number of puzzles per "
        "session, go to Settings in the Parents' corner.",
        "Your child is rewarded with Playtime for every %d puzzles solved. To change the number of puzzles per "
        "session, go to Settings in the Parents' corner.",
        static_cast<unsigned long>(n));
    if (const size_t at = t.find("%d"); at != std::string::npos) t.replace(at, 2, std::to_string(n));
    return t;
  }
  if (c == 1) {
    // The first tip counts the themes of the table.
    std::string t = engine::Tr(Tip(c));
    if (const size_t at = t.find("%d"); at != std::string::npos) t.replace(at, 2, std::to_string(ThemeTable::Count()));
    return t;
  }
  // The last tip ends in an address, after the translated text.
  const std::string tip = Tip(c);
  const std::string lead = TipForParents::kStudyLead;
  return tip.rfind(lead, 0) == 0 ? engine::Tr(lead) + tip.substr(lead.size()) : engine::Tr(tip);
}

void ParentCorner::ShowTip(int c) {
  // Heading and tip are translated apart.
  ui_switch::SetTranslatedText(world().Find("TextTipOfDay"), engine::Tr(kTipHeading) + "\r\n\r\n" + ShownTip(c));
}

void ParentCorner::ShowLanguage() {
  ui_switch::SetTranslatedText(world().Find("TextLanguage"), engine().languages().Current().name);
}

void ParentCorner::OnButtonLanguage() {
  if (auto* choice = object().GetComponent<LanguageChoice>()) choice->Open();
}

void ParentCorner::LanguageChanged() {
  // Texts made up here are made again; the rest follow on their next frame.
  if (shownTip_ > 0) ShowTip(shownTip_);
  UpdateAllTexts();
  SetNumPuzzlesBeforePlayTimeButtons();
  ShowLanguage();
}

void ParentCorner::UpdateAllTexts() {
  auto text = engine().resources().ReadText(kDescriptionResource);
  if (!text) {
    engine().log().Warning(std::string("ParentCorner: no text resource \"") + kDescriptionResource + "\"");
    return;
  }
  // The description counts the themes of the table.
  std::string shown = engine::TrParagraphs(*text);
  if (const size_t at = shown.find("%d"); at != std::string::npos)
    shown.replace(at, 2, std::to_string(ThemeTable::Count()));
  ui_switch::SetTranslatedText(world().Find("TextInfoKIPO"), shown);
}

void ParentCorner::OnButtonSendMail() { SendEmail(); }

// The title tag and the player identifier are percent-encoded into the link,
// so an odd identifier cannot add fields to the mail.
void ParentCorner::SendEmail() { SupportLinks::OpenSupportMail(); }

void ParentCorner::OnButtonWeb() { SupportLinks::OpenMakerWebsite(); }

void ParentCorner::OnButtonBack() { world().LoadScreen(screen_names::kHome); }

void ParentCorner::OnButtonQuit() {
  engine().log().Info("ParentCorner: quit");
  engine().platform().Quit();
}

std::string ParentCorner::PreviewScreen(int k) {
  const auto themes = ThemeTable::All();
  return k >= 1 && k <= static_cast<int>(themes.size()) ? themes[static_cast<size_t>(k - 1)].playtime : std::string();
}

// A grown-up's look at each Playtime; the child gets Playtime only after puzzles.
void ParentCorner::OnButtonPlayTimePreview(int k) {
  if (const std::string screen = PreviewScreen(k); !screen.empty()) {
    Global::bPlaytimePreview = true;
    world().LoadScreen(screen);
  }
}

void ParentCorner::OnButtonRegistration() {
  RegistrationScene::OpenFrom(screen_names::kParentCorner);
  world().LoadScreen(screen_names::kRegistration);
}
