// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/KIPO_HomeScreen.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "content/ThemeTable.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/TextLayout.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "play/PlayLimitClock.h"
#include "screens/Calculator.h"
#include "screens/CloseGuard.h"
#include "screens/Swipe.h"
#include "screens/UiJson.h"
#include "screens/UiSwitch.h"
#include "store/Family.h"
#include "store/PlayerProgress.h"

void KIPO_HomeScreen::Awake() {
  // One button, checkmark and handler per theme of the table.
  const int themes = ThemeTable::Count();
  ImageCheckmarkTheme.assign(static_cast<size_t>(themes), nullptr);
  for (int k = 1; k <= themes; ++k) {
    ImageCheckmarkTheme[static_cast<size_t>(k - 1)] = world().Find("ImageCheckmarkTheme" + std::to_string(k));
    Register("OnButtonTheme" + std::to_string(k), [this, k] { OnButtonTheme(k); });
  }
  PanelInfoRateThisApp = world().Find("PanelInfoRateThisApp");
  if (PanelInfoRateThisApp) {
    PanelInfoRateThisApp->SetActive(false);
  } else {
    engine().log().Info("IMPORTANT!!!: PanelInfoRateThisApp = null");
  }

  Register("SaveSettings", [this] { engine().settings().SaveIfDirty(); });
  Register("OnButtonSoundOff", [this] { OnButtonSoundOff(); });
  Register("OnButtonSoundOn", [this] { OnButtonSoundOn(); });
  Register("OnButtonRateThisApp", [this] { OnButtonRateThisApp(); });
  Register("OnButtonCloseRateThisApp", [this] { OnButtonCloseRateThisApp(); });
  Register("ShowCalculator", [this] { ShowCalculator(); });
  Register("OnButtonShowInformationScreen", [this] { OnButtonShowInformationScreen(); });
  Register("OnButtonDeleteAllUserPreferences", [this] { OnButtonDeleteAllUserPreferences(); });
  Register("OnButtonResetProgressConfirm", [this] { OnButtonResetProgressConfirm(); });
  Register("OnButtonResetProgressCancel", [this] { OnButtonResetProgressCancel(); });
  Register("OnButtonResetProgressDone", [this] { OnButtonResetProgressDone(); });
  if (engine::Object* body = world().FindAny("TextResetBody")) resetAskBody_ = ui_switch::GetText(body);
  for (int k = 1; k <= Family::kMaxChildren; ++k) {
    Register("OnButtonChild" + std::to_string(k), [this, k] { OnButtonChild(k); });
  }
  Register("OnButtonWhoPlays", [this] { OnButtonWhoPlays(); });
  Register("OnButtonThemesPrevious", [this] { OnButtonThemesPrevious(); });
  Register("OnButtonThemesNext", [this] { OnButtonThemesNext(); });
  LayOutThemes();
}

void KIPO_HomeScreen::Start() {
  if (!Global::bWasLoaded) Global::bWasLoaded = true;
  Global::bPlaytimePreview = false;  // a preview left some other way is over

  // Both set the flag to the value it has: this only lines up faces and music
  // (with the remembered choice, read when Global starts).
  Global::EnsureStarted();
  if (Global::bSoundOn) {
    OnButtonSoundOff();
  } else {
    OnButtonSoundOn();
  }

  PlayLimitClock::Ensure(world());
  // Nothing is counted into a child's files before we know whose they are,
  // and no child's ticks show behind the pictures.
  if (Family::NeedsPick()) {
    for (engine::Object* mark : ImageCheckmarkTheme) {
      if (mark) ui_switch::EnableOwnImage(mark, false);
    }
    ShowChildPicker();
    return;
  }
  StartForChild();
}

void KIPO_HomeScreen::StartForChild() {
  if (Family::LimitReached()) {
    world().LoadScreen(PlayLimitClock::kSleepScreen);
    return;
  }
  SetCheckmarkOverCompletedThemes();
  // A close asked for on the puzzle or Playtime screen is answered here, by a grown-up.
  if (CloseGuard::TakePendingGate()) Calculator::Open(world(), Calculator::kActionQuit);

  auto& store = engine().settings();
  const int n = store.GetInt(kNumberOfUses, 0);
  engine().log().Info("NumberOfUses=" + std::to_string(n));
  if (n == 2) ShowRateMeDLG();
  store.SetInt(kNumberOfUses, n + 1);
  // Written (and synced) once the first frame is up; leaving the screen sooner saves it too.
  Invoke("SaveSettings", 0.5f);

  if (Family::ChildCount() >= 2) {
    const auto& child = Family::Children()[static_cast<size_t>(Family::ActiveChild())];
    // Beside the sound button, clear of the title; another child's turn is a grown-up's call.
    const nlohmann::json spec = {
        {"name", "CanvasWhoPlays"},
        {"components", {{{"type", "Canvas"}, {"sortOrder", 5}}}},
        {"children",
         {{{"name", "ButtonWhoPlays"},
           {"components",
            {{{"type", "Rect"},
              {"anchorMin", {1, 1}},
              {"anchorMax", {1, 1}},
              {"offsetMin", {-400, -210}},
              {"offsetMax", {-230, -40}}},
             {{"type", "Image"}, {"picture", "ui/child_" + child.animal + ".png"}, {"preserveAspect", true}},
             {{"type", "Button"}, {"onClick", "KIPO_Home.OnButtonWhoPlays"}, {"pressedScale", 0.92}}}}}}}};
    world().Build(spec);
  }
}

void KIPO_HomeScreen::ShowChildPicker() {
  if (engine::Object* old = world().FindAny("CanvasChildPicker")) world().Destroy(old);
  const auto& children = Family::Children();
  const int n = static_cast<int>(children.size());
  nlohmann::json buttons = nlohmann::json::array();
  // Big pictures side by side, centred; a name (when given) under each.
  constexpr float kSize = 400.0f, kGap = 60.0f;
  const float left = -(n * kSize + (n - 1) * kGap) / 2.0f;
  // Upright: two to a row, the rows centred.
  const int rows = (n + 1) / 2;
  constexpr float kRow = 560.0f;
  auto place = [](nlohmann::json rect, float x0, float y0, float x1, float y1) {
    rect["portrait"] = {
        {"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}}, {"offsetMin", {x0, y0}}, {"offsetMax", {x1, y1}}};
    return rect;
  };
  for (int i = 0; i < n; ++i) {
    const float x0 = left + i * (kSize + kGap);
    const int row = i / 2, inRow = std::min(2, n - row * 2);
    const float px0 = -(inRow * kSize + (inRow - 1) * kGap) / 2.0f + (i % 2) * (kSize + kGap);
    const float py = (rows - 1) * kRow / 2.0f - row * kRow;  // the picture's middle, above its name
    const auto& c = children[static_cast<size_t>(i)];
    const std::string k = std::to_string(i + 1);
    buttons.push_back({{"name", "ButtonChild" + k},
                       {"components",
                        {place({{"type", "Rect"},
                                {"anchorMin", {0.5, 0.5}},
                                {"anchorMax", {0.5, 0.5}},
                                {"offsetMin", {x0, -150}},
                                {"offsetMax", {x0 + kSize, 250}}},
                               px0, py - 150, px0 + kSize, py + 250),
                         {{"type", "Image"}, {"picture", "ui/child_" + c.animal + ".png"}, {"preserveAspect", true}},
                         {{"type", "Button"}, {"onClick", "KIPO_Home.OnButtonChild" + k}, {"pressedScale", 0.92}},
                         {{"type", "PlaySoundOnClick"}, {"audioClip", "sounds/click"}, {"volume", 0.8}}}}});
    buttons.push_back({{"name", "TextChild" + k},
                       {"components",
                        {place({{"type", "Rect"},
                                {"anchorMin", {0.5, 0.5}},
                                {"anchorMax", {0.5, 0.5}},
                                {"offsetMin", {x0 - 20, -290}},
                                {"offsetMax", {x0 + kSize + 20, -170}},
                                {"raycast", false}},
                               px0 - 20, py - 290, px0 + kSize + 20, py - 170),
                         {{"type", "Text"},
                          {"text", engine().ui().fonts().Drawable(c.name)},
                          {"translate", false},
                          {"size", 70},
                          {"color", {0.23, 0.23, 0.42, 1}},
                          {"align", "center"},
                          {"valign", "middle"}}}}});
  }
  // Under the gate (30), which a grown-up may open to quit from here.
  nlohmann::json spec = uijson::CoverCanvas("CanvasChildPicker", 25, "PanelChildPicker", {0.93, 0.97, 1.0, 0.97});
  // Upright, a column two pictures wide fills the screen's width.
  spec["components"][0]["portraitWidth"] = 1000;
  spec["components"][0]["portraitHeight"] = 1200;
  spec["children"][0]["children"] = buttons;
  world().Build(spec);
  engine().log().Info("KIPO_HomeScreen: who plays? " + std::to_string(n) + " children");
}

void KIPO_HomeScreen::OnButtonChild(int k) {
  // Buttons count from 1 and Family from 0: button 2 selects child 1.
  if (k < 1 || k > Family::ChildCount()) return;
  Family::SelectChild(k - 1);
  if (engine::Object* picker = world().FindAny("CanvasChildPicker")) world().Destroy(picker);
  // The small picture shows the child who played before. It has to go before StartForChild, which
  // builds a new one under the same name.
  if (engine::Object* who = world().FindAny("CanvasWhoPlays")) world().Destroy(who);
  StartForChild();
}

void KIPO_HomeScreen::OnButtonWhoPlays() { Calculator::Open(world(), Calculator::kActionWhoPlays); }

void KIPO_HomeScreen::AskWhoPlaysAfterGate() {
  auto* home = engine::Engine::Get().world().FindComponent<KIPO_HomeScreen>();
  if (!home) return;
  Family::AskWhoPlays();
  home->ShowChildPicker();
}

void KIPO_HomeScreen::Update() {
  LayOutThemes();
  FollowSwipe();
  if (s_pressThemeAtStart < 1 || Family::NeedsPick()) return;
  const int k = s_pressThemeAtStart;
  s_pressThemeAtStart = 0;
  engine::Object* o = world().Find("ButtonTheme" + std::to_string(k));
  auto* button = o ? o->GetComponent<engine::UiButton>() : nullptr;
  if (!button) {
    engine().log().Error("KIPO_HomeScreen: no button \"ButtonTheme" + std::to_string(k) + "\" to press");
    return;
  }
  engine().log().Info("KIPO_HomeScreen: pressing ButtonTheme" + std::to_string(k));
  button->Click();
}

void KIPO_HomeScreen::OnDestroy() {
  // The references point into this screen, which is going; the next home
  // screen looks them up again when it is created.
  ImageCheckmarkTheme.clear();
  PanelInfoRateThisApp = nullptr;
  if (IsInvoking("SaveSettings")) engine().settings().SaveIfDirty();
}

void KIPO_HomeScreen::OnButtonTheme(int k) {
  const auto themes = ThemeTable::All();
  if (k < 1 || k > static_cast<int>(themes.size())) return;
  if (ReleaseEndsASwipe()) return;
  if (ThemesPaged()) s_themePage = (k - 1) / kThemesPerPage;
  Global::SetBundle(themes[static_cast<size_t>(k - 1)].bundle);
  Global::m_nCurrentBundleIndex = k - 1;
  ButtonThemeTapped();
}

void KIPO_HomeScreen::ButtonThemeTapped() {
  Global::SetCurrentSceneIndex();
  world().LoadScreen(screen_names::kPuzzles);
}

// The face pressed is the one shown: "off" shows while sound is off and turns it on.
void KIPO_HomeScreen::OnButtonSoundOff() { ui_switch::SetSoundOn(world(), true); }

// The other face: "on" shows while sound is on, and pressing it turns sound off.
void KIPO_HomeScreen::OnButtonSoundOn() { ui_switch::SetSoundOn(world(), false); }

// A store page is a grown-up's business: the gate comes first.
void KIPO_HomeScreen::OnButtonRateThisApp() {
  // If the gate does not open, no answer will follow to close the panel, so the panel and its
  // cover are taken away here.
  if (!Calculator::Open(world(), Calculator::kActionRateThisApp)) OnButtonCloseRateThisApp();
}

void KIPO_HomeScreen::RateThisAppAfterGate() {
  RateThisApp();
  // The panel pointer is null when no home screen is up, which a static call has to allow for.
  if (PanelInfoRateThisApp) PanelInfoRateThisApp->SetActive(false);
  ui_switch::ReleaseCover(engine::Engine::Get().world());
}

void KIPO_HomeScreen::OnButtonCloseRateThisApp() {
  if (PanelInfoRateThisApp) PanelInfoRateThisApp->SetActive(false);
  ui_switch::ReleaseCover(world());
}

// Only phones and tablets have a store to rate in; the panel keeps the
// screen behind it covered while it shows.
void KIPO_HomeScreen::ShowRateMeDLG() {
  auto& platform = engine().platform();
  if (!platform.IsIOS() && !platform.IsAndroid()) return;
  // Checked before the cover goes on; a cover without the panel would leave no panel button to
  // take it off.
  if (!PanelInfoRateThisApp) return;
  ui_switch::EnableImageOf(world(), "PanelTransparentCover", true);
  PanelInfoRateThisApp->SetActive(true);
}

void KIPO_HomeScreen::RateThisApp() {
  auto& eng = engine::Engine::Get();
  auto& store = eng.settings();
  // Saved before the browser opens, since the system may end the app once it is in the background.
  // The mark records that the page was asked for, not that a rating was given.
  store.SetInt(kTheAppWasRated, 1);
  store.Save();
  auto& platform = eng.platform();
  if (platform.IsIOS()) {
    // An address in the settings goes before the built-in one.
    platform.OpenUrl(store.GetString(kAppStoreUrlIOSKey, kDefaultAppStoreUrlIOS));
  } else if (platform.IsAndroid()) {
    platform.OpenUrl(store.GetString(kAppStoreUrlAndroidKey, kDefaultAppStoreUrlAndroid));
  } else {
    eng.log().Info(
        "~On iOS or Android I will open a browser. In Editor there is no reason to open a "
        "browser.");
  }
}

void KIPO_HomeScreen::ShowCalculator() { Calculator::Open(world(), Calculator::kActionInformation); }

void KIPO_HomeScreen::OnButtonShowInformationScreen() { ShowInformationScreen(); }

void KIPO_HomeScreen::ShowInformationScreen() {
  auto& world = engine::Engine::Get().world();
  // The window always opens on its own page, not on an old question.
  HideResetPanelIn(world);
  ui_switch::EnableImageOf(world, "PanelTransparentCover", true);
  ui_switch::EnableCanvas(world, "CanvasInfoModalWindow", true);
}

void KIPO_HomeScreen::OnButtonDeleteAllUserPreferences() { ShowResetPanel(false); }

void KIPO_HomeScreen::OnButtonResetProgressConfirm() {
  PlayerProgress::ResetAll();
  // The marks are read again at once; otherwise they would keep their old state until the next
  // StartForChild.
  SetCheckmarkOverCompletedThemes();
  ShowResetPanel(true);
}

void KIPO_HomeScreen::OnButtonResetProgressCancel() { HideResetPanel(); }

void KIPO_HomeScreen::OnButtonResetProgressDone() { HideResetPanel(); }

// One panel serves both steps: with done false it asks and shows confirm and cancel, with done
// true it reports and shows only the done button. If the panel is missing, the question never
// appears and nothing is reset.
void KIPO_HomeScreen::ShowResetPanel(bool done) {
  engine::Object* panel = world().FindAny("PanelResetProgress");
  if (!panel) {
    engine().log().Warning("KIPO_HomeScreen: no \"PanelResetProgress\"; progress is not reset without it");
    return;
  }
  panel->SetActive(true);
  // The question covers the whole window; its close button would peek out at the corner.
  if (engine::Object* close = world().FindAny("ButtonClose")) close->SetActive(false);
  ui_switch::SetText(world().FindAny("TextResetTitle"), done ? kResetDoneTitle : kResetAskTitle);
  ui_switch::SetText(world().FindAny("TextResetBody"), done ? kResetDoneBody : resetAskBody_);
  for (const char* name : {"ButtonResetConfirm", "ButtonResetCancel"}) {
    if (engine::Object* o = world().FindAny(name)) o->SetActive(!done);
  }
  if (engine::Object* o = world().FindAny("ButtonResetDone")) o->SetActive(done);
}

void KIPO_HomeScreen::HideResetPanel() { HideResetPanelIn(world()); }

void KIPO_HomeScreen::HideResetPanelIn(engine::World& world) {
  if (engine::Object* panel = world.FindAny("PanelResetProgress")) panel->SetActive(false);
  // Brings back the button that ShowResetPanel hid. ShowInformationScreen comes through here too,
  // so a window left in the middle of a question opens with its close button again.
  if (engine::Object* close = world.FindAny("ButtonClose")) close->SetActive(true);
}

void KIPO_HomeScreen::SetCheckmarkOverCompletedThemes() {
  auto& store = engine().settings();
  for (size_t k = 1; k <= ImageCheckmarkTheme.size(); ++k) {
    const std::string key = "nBundleIndex" + std::to_string(k);
    const bool done = store.HasKey(key) && store.GetInt(key) == 1;
    if (engine::Object* mark = ImageCheckmarkTheme[k - 1]) ui_switch::EnableOwnImage(mark, done);
  }
}

void KIPO_HomeScreen::EnableCanvas(const std::string& s, bool b) { ui_switch::EnableCanvas(world(), s, b); }

void KIPO_HomeScreen::EnableImage(engine::Object* o, const std::string& s, bool b) { ui_switch::EnableImage(o, s, b); }

bool KIPO_HomeScreen::ThemesPaged() const {
  const glm::vec2 s = engine().ui().ScreenSize();
  return s.y > s.x || s.x >= engine::UiCanvas::kShortAspect * s.y;
}

int KIPO_HomeScreen::ThemePageCount() const {
  return ThemesPaged() ? std::max(1, (ThemeTable::Count() + kThemesPerPage - 1) / kThemesPerPage) : 1;
}

void KIPO_HomeScreen::LayOutThemes() {
  const bool paged = ThemesPaged();
  const int pages = std::max(1, (ThemeTable::Count() + kThemesPerPage - 1) / kThemesPerPage);
  s_themePage = std::clamp(s_themePage, 0, pages - 1);
  if (paged == shownPaged_ && s_themePage == shownPage_) return;
  shownPaged_ = paged;
  shownPage_ = s_themePage;
  // The grid lays out the buttons that show, larger when fewer do.
  for (int k = 1; k <= ThemeTable::Count(); ++k) {
    if (engine::Object* b = world().FindAny("ButtonTheme" + std::to_string(k)))
      b->SetActive(!paged || (k - 1) / kThemesPerPage == s_themePage);
  }
  if (engine::Object* o = world().FindAny("ButtonThemesPrevious")) o->SetActive(paged && s_themePage > 0);
  if (engine::Object* o = world().FindAny("ButtonThemesNext")) o->SetActive(paged && s_themePage + 1 < pages);
}

void KIPO_HomeScreen::TurnThemePage(int by) {
  if (!ThemesPaged()) return;
  const int next = std::clamp(s_themePage + by, 0, ThemePageCount() - 1);
  if (next == s_themePage) return;
  s_themePage = next;
  LayOutThemes();
}

void KIPO_HomeScreen::OnButtonThemesPrevious() { TurnThemePage(-1); }

void KIPO_HomeScreen::OnButtonThemesNext() { TurnThemePage(1); }

// A short swipe is enough for a small hand, but not a wobbling tap.
float KIPO_HomeScreen::SwipeMinPixels() const {
  return std::clamp(engine().ui().ScreenSize().x * 0.12f, 40.0f, 100.0f);
}

// Across the themes, as on the gallery: a finger (the first down), or the mouse.
void KIPO_HomeScreen::FollowSwipe() {
  engine::Input* input = engine().input();
  if (!input || !ThemesPaged()) return;
  const int way = swipe_.Follow(*input, SwipeMinPixels());
  // Not while a grown-up's window, the gate or the children's pictures cover the themes.
  const bool covered = ui_switch::CanvasEnabled(world(), "CanvasCalculator") ||
                       ui_switch::CanvasEnabled(world(), "CanvasInfoModalWindow") ||
                       world().FindAny("CanvasChildPicker") != nullptr ||
                       (PanelInfoRateThisApp && PanelInfoRateThisApp->ActiveSelf());
  if (way != 0 && !covered) TurnThemePage(-way);
}

// Presses are handed out before the frame's update: a finger lifted on a
// theme at the end of a swipe turns the page and does not open the theme.
bool KIPO_HomeScreen::ReleaseEndsASwipe() const {
  engine::Input* input = engine().input();
  return input && ThemesPaged() && swipe_.ReleaseEndsASwipe(*input, SwipeMinPixels());
}
