// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/PermissionScreens.h"

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "engine/Catalog.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/UiElements.h"
#include "engine/World.h"
#include "screens/UiSwitch.h"

// ---- shared ----

StoragePermissionScreen::StoragePermissionScreen() : alive_(std::make_shared<bool>(true)) {}

// Clears the flag that the permission callbacks test before they touch this screen.
StoragePermissionScreen::~StoragePermissionScreen() { *alive_ = false; }

// Both screens call this from Awake. "Quit" is registered as well as the buttons because the
// delayed Invoke calls ask for it by that name.
void StoragePermissionScreen::RegisterOperations() {
  Register("OnButtonRequestPermission", [this] { OnButtonRequestPermission(); });
  Register("OnButtonQuit", [this] { OnButtonQuit(); });
  Register("Quit", [this] { Quit(); });
}

// TextInstructions is null until Awake has found it; when the text cannot be set, the log says so
// and the screen goes on.
void StoragePermissionScreen::ShowInstructions(const std::string& text) {
  if (!ui_switch::SetText(TextInstructions, text)) {
    engine().log().Warning("permission screen: no \"TextInstructions\" to show the text in");
  }
}

void StoragePermissionScreen::OnButtonRequestPermission() {
  engine().log().Info(std::string("permission screen: asking for ") + STORAGE_PERMISSION);
  // The callbacks hold a weak pointer, so a pending request does not keep the flag alive after the
  // screen.
  std::weak_ptr<bool> alive = alive_;
  engine().platform().Permissions().RequestUserPermissions(
      {STORAGE_PERMISSION},
      [this, alive](const std::string& p) {
        // The flag is tested before the captured this is used, since the screen may be destroyed
        // by the time the answer comes.
        if (auto a = alive.lock(); a && *a) OnGranted(p);
      },
      [this, alive](const std::string& p) {
        if (auto a = alive.lock(); a && *a) OnDenied(p);
      });
}

void StoragePermissionScreen::OnGranted(const std::string& permission) {
  engine().log().Info("permission screen: granted " + permission);
  ShowInstructions(kTextGranted);
  // The delay leaves the restart text on show for a while before the app ends.
  Invoke("Quit", kQuitDelay);
}

// Nothing is scheduled here: the screen stays up and the parent can ask again. The text comes from
// the derived screen.
void StoragePermissionScreen::OnDenied(const std::string& permission) {
  engine().log().Info("permission screen: denied " + permission);
  ShowInstructions(DeniedText());
}

void StoragePermissionScreen::OnButtonQuit() {
  // The first press only warns and sets the flag, which is not cleared again; each later press
  // schedules the end of the app.
  if (!b1stTimeQuitButtonPressed) {
    ShowInstructions(kTextQuitFirst);
    b1stTimeQuitButtonPressed = true;
    return;
  }
  ShowInstructions(kTextQuitLater);
  Invoke("Quit", kQuitDelay);
}

void StoragePermissionScreen::Quit() {
  engine().log().Info("permission screen: quitting");
  engine().platform().Quit();
  engine().platform().EndProcess();
}

// ---- TipForParents ----

std::string TipForParents::s1, TipForParents::s2, TipForParents::s3, TipForParents::s4, TipForParents::s5,
    TipForParents::s6, TipForParents::s7;

void TipForParents::SetUpTips() {
  // A filled s1 marks the whole set as ready, so s1 must not be left empty; ResetClassState clears
  // it to force a new set-up.
  if (!s1.empty()) return;
  // The text is kept untranslated with its %d; ParentCorner::ShownTip translates it first and then
  // puts in the number of themes.
  s1 = engine::N_(
      "Bimsy Toddlers puzzles are arranged into %d fun themes. Start with your child's favorite. You can switch themes "
      "anytime "
      "by navigating back to the HOME Menu.");
  // This copy keeps the session length of the set-up; ParentCorner::Tip calls SessionTip afresh
  // for the current one.
  s2 = SessionTip(Global::numPuzzlesInSession);
  s3 = engine::N_(
      "We recommend working with Bimsy Toddlers for 10 to 15 minutes at a time once or twice every day. \r\n\r\nTo "
      "keep kids "
      "motivated:\r\n- allow your child to take a physical break between puzzles \r\n- occasionally supplement "
      "Bimsy Toddlers\u2019 Playtime with a rewarding activity of your child\u2019s choice\r\n- some kids prefer two "
      "(or more) "
      "shorter sessions dispersed throughout the day instead of one longer session");
  s4 = engine::N_(
      "Since the software responds and adapts to your child's progress, it is important that your child works "
      "independently to solve the puzzles.");
  s5 = engine::N_(
      "Encourage your child to solve the puzzle mentally, and only then to drag the answer into position. The "
      "benefits of solving a puzzle greatly increase if a child is using active mental simulation as opposed to "
      "trial-and-error.");
  s6 = engine::N_(
      "Small hands drag most easily on a large screen: a big tablet, or a computer with a mouse. Sit beside your "
      "child and let their own hand do the dragging.");
  std::string study = kDefaultStudyAddress;
  // The tips can be set up before an engine exists; the default address then stands.
  if (engine::Engine::Exists()) study = engine::Engine::Get().settings().GetString(kStudyAddressKey, study);
  // The lead must stay at the very front: ParentCorner::ShownTip looks for it there, translates it
  // alone and appends the address unchanged.
  s7 = kStudyLead + study;
}

// The number is already in this English text. ParentCorner::ShownTip builds the translated tip
// from its own wording with %d, so a change of wording belongs in both places.
std::string TipForParents::SessionTip(int puzzlesInSession) {
  return "Your child is rewarded with Playtime for every " + std::to_string(puzzlesInSession) +
         " puzzles solved. To change the number of puzzles per session, go to Settings in the Parents' corner.";
}

TipForParents::TipForParents() { SetUpTips(); }

// Off Android the tip screen's name becomes the home screen's; any other name, and every name on
// Android, comes back unchanged.
std::string TipForParents::StartScreen(const engine::Platform& platform, const std::string& screen) {
  return screen == screen_names::kTipForParents && !platform.IsAndroid() ? std::string(screen_names::kHome) : screen;
}

void TipForParents::Awake() {
  RegisterOperations();
  // Awake carries on after this, because the load waits for the end of the frame and the screen
  // exists until then.
  if (!engine().platform().IsAndroid()) PassOn();  // nothing to ask for off Android
  TextInstructions = world().Find("TextInstructions");
  TextButtonYes = world().Find("TextButtonYes");
}

void TipForParents::Start() {
  // Off Android, Awake has already asked for the home screen, so a second load is not requested
  // here.
  if (!engine().platform().IsAndroid()) return;
  if (engine().platform().Permissions().HasUserAuthorizedPermission(STORAGE_PERMISSION)) {
    engine().log().Info("permission screen: storage permission held");
    PassOn();
  }
}

void TipForParents::PassOn() {
  // Only a request: the code after it still runs, in this method and in its callers.
  world().LoadScreen(screen_names::kHome);
  // The load comes at the end of the frame; the question is not drawn meanwhile.
  if (auto* canvas = object().GetComponentInParent<engine::UiCanvas>()) canvas->SetDrawn(false);
}

// ---- Permissions ----

void Permissions::Awake() {
  // Unlike TipForParents, this screen does not look at the platform or at a permission already
  // held; it acts only on a button.
  RegisterOperations();
  TextInstructions = world().Find("TextInstructions");
}
