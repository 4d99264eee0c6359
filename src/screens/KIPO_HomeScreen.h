// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "engine/Catalog.h"
#include "engine/Component.h"
#include "screens/Swipe.h"

namespace engine {
class Object;
class World;
}  // namespace engine

// The home screen "KIPO_Home": theme buttons into "Puzzles" at the theme's
// resume point, checkmarks over completed themes, the sound switch, the
// rate-this-app panel, and the parents' way (gate, then
// the information window).
class KIPO_HomeScreen : public engine::Component {
 public:
  static inline const std::string sAppTitleVersion = "Bimsy_Toddlers_2";

  static constexpr const char* kNumberOfUses = "NumberOfUses";
  static constexpr const char* kTheAppWasRated = "TheAppWasRated";
  // Store pages; settings so a build can point them elsewhere.
  static constexpr const char* kAppStoreUrlIOSKey = "AppStoreUrlIOS";
  static constexpr const char* kAppStoreUrlAndroidKey = "AppStoreUrlAndroid";
  static inline const std::string kDefaultAppStoreUrlIOS = "https://apps.apple.com/app/bimsy-toddlers/id0000000000";
  static inline const std::string kDefaultAppStoreUrlAndroid =
      "https://play.google.com/store/apps/details?id=app.bimsy.toddlers";

  // Looked up again each time a home screen is created; cleared when it goes.
  // Checkmark k - 1 sits over theme button k; one per theme of the table.
  static inline std::vector<engine::Object*> ImageCheckmarkTheme;
  static inline engine::Object* PanelInfoRateThisApp = nullptr;
  // Forgets the class-wide state, as at a process start.
  static void ResetClassState() {
    ImageCheckmarkTheme.clear();
    PanelInfoRateThisApp = nullptr;
    s_pressThemeAtStart = 0;
    s_themePage = 0;
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  // Only a theme press asked for at start needs a frame (a turn or a finger wakes the loop).
  double IdleFor() const override { return s_pressThemeAtStart > 0 ? 0.0 : engine::kIdleForever; }
  void OnDestroy() override;

  // Theme button k = 1 … N, registered as "OnButtonTheme" + k: the k-th
  // theme of the table, at its resume point.
  void OnButtonTheme(int k);
  void ButtonThemeTapped();

  // Upright, and on a phone held sideways, the themes show a page at a time
  // and larger; the arrows and a swipe turn the page. The order stays the
  // table's; elsewhere every theme shows at once.
  static constexpr int kThemesPerPage = 6;
  bool ThemesPaged() const;
  int ThemePageCount() const;
  static int ThemePage() { return s_themePage; }
  void OnButtonThemesPrevious();
  void OnButtonThemesNext();

  void OnButtonSoundOff();
  void OnButtonSoundOn();

  void OnButtonRateThisApp();
  void OnButtonCloseRateThisApp();
  void ShowRateMeDLG();
  static void RateThisApp();
  // After a passed gate: the store page, then the panel and its cover go.
  static void RateThisAppAfterGate();
  // A grown-up passed the gate from the small picture of who plays: the pictures again.
  static void AskWhoPlaysAfterGate();

  void ShowCalculator();
  void OnButtonShowInformationScreen();
  static void ShowInformationScreen();

  // "Reset progress": asks once more (the panel "PanelResetProgress");
  // confirmed, it clears the child's progress and says it is done.
  void OnButtonDeleteAllUserPreferences();
  void OnButtonResetProgressConfirm();
  void OnButtonResetProgressCancel();
  void OnButtonResetProgressDone();
  static inline const std::string kResetAskTitle = engine::N_("Reset progress?");
  static inline const std::string kResetDoneTitle = engine::N_("Progress reset");
  static inline const std::string kResetDoneBody = engine::N_("Every theme starts again at its first puzzle.");

  // Children: with two or more, the screen first shows their pictures to tap
  // (child k = 1 … 4); a small picture of the one playing leads back there.
  void ShowChildPicker();
  void OnButtonChild(int k);
  void OnButtonWhoPlays();
  // What the screen does once it knows who plays.
  void StartForChild();
  void SetCheckmarkOverCompletedThemes();

  void EnableCanvas(const std::string& s, bool b);
  void EnableImage(engine::Object* o, const std::string& s, bool b);

  // The next home screen presses theme button k (1 … N) on its first frame,
  // as a finger would (the command line's --theme).
  static void PressThemeOnceStarted(int k) { s_pressThemeAtStart = k; }
  static int PendingThemePress() { return s_pressThemeAtStart; }

 private:
  void ShowResetPanel(bool done);
  void HideResetPanel();
  static void HideResetPanelIn(engine::World& world);
  // Shows the page of themes (or all of them) the screen's shape calls for.
  void LayOutThemes();
  void TurnThemePage(int by);
  void FollowSwipe();
  bool ReleaseEndsASwipe() const;
  float SwipeMinPixels() const;
  std::string resetAskBody_;
  static inline int s_pressThemeAtStart = 0;
  // Kept across visits: back from a theme, its page shows again.
  static inline int s_themePage = 0;
  int shownPage_ = -1;
  bool shownPaged_ = false;
  SwipeTracker swipe_;
};
