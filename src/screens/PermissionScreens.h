// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

#include "engine/Catalog.h"
#include "engine/Component.h"

namespace engine {
class Object;
class Platform;
}  // namespace engine

// What both storage-permission screens share: the YES button asks the
// platform for the storage permission, the quit button warns once and then
// ends the app, and a grant asks for a restart and ends the app.
class StoragePermissionScreen : public engine::Component {
 public:
  static constexpr const char* STORAGE_PERMISSION = "android.permission.READ_EXTERNAL_STORAGE";
  static constexpr const char* kTextQuitFirst = engine::N_(
      "Are you sure you want to quit? You have not allowed the storage permission. The app data is structured in "
      "two files: APK and OBB. The OBB file is stored on the SD card. Without the OBB file, the app cannot operate. "
      "To access the OBB file, please grant permission to read and write data on the SD card by tapping the YES "
      "button below.");
  static constexpr const char* kTextQuitLater =
      engine::N_("You can change permissions later in the Device Settings -> Apps -> Bimsy Toddlers -> Permissions");
  static constexpr const char* kTextGranted = engine::N_("Please restart the app to complete installation");
  static constexpr float kQuitDelay = 2.0f;

  StoragePermissionScreen();
  ~StoragePermissionScreen() override;

  void OnButtonRequestPermission();
  void OnButtonQuit();
  void Quit();

  engine::Object* TextInstructions = nullptr;
  bool b1stTimeQuitButtonPressed = false;

 protected:
  void RegisterOperations();
  virtual const char* DeniedText() const = 0;
  void ShowInstructions(const std::string& text);

 private:
  void OnGranted(const std::string& permission);
  void OnDenied(const std::string& permission);
  // The platform answers later; an answer after the screen has gone is dropped.
  std::shared_ptr<bool> alive_;
};

// The first-run screen: straight on to the home screen wherever the
// permission is held or not needed. Also keeps the parent tips.
class TipForParents : public StoragePermissionScreen {
 public:
  static constexpr const char* kTextDenied = engine::N_(
      "I was not able to set permissions On. Please try again or go to Device Settings -> Apps -> Bimsy Toddlers -> "
      "Permissions and set all permissions On. Restart the app after changing permissions.");
  // The study page named in the last tip is a setting of the build.
  static constexpr const char* kStudyAddressKey = "StudyPageAddress";
  static inline const std::string kDefaultStudyAddress = "https://bimsy-toddlers.app/study";
  // The last tip: this text, then the study page's address.
  static constexpr const char* kStudyLead = engine::N_(
      "This version of Bimsy Toddlers provides enough exercises for about 2 months of training. You can continue "
      "working with Bimsy Toddlers by enrolling into a study. For more information, contact us at ");

  TipForParents();
  // The screen to start on instead of `screen`: off Android the tip screen
  // only hands on to the home screen, so it need not be built.
  static std::string StartScreen(const engine::Platform& platform, const std::string& screen);
  void Awake() override;
  void Start() override;

  // The seven parent tips, set on the class's first use.
  static std::string s1, s2, s3, s4, s5, s6, s7;
  static void SetUpTips();
  // Forgets the tips (set up again on next use, with the settings then in force).
  static void ResetClassState() {
    for (std::string* s : {&s1, &s2, &s3, &s4, &s5, &s6, &s7}) s->clear();
  }
  // The Playtime tip for the session length in force.
  static std::string SessionTip(int puzzlesInSession);

  engine::Object* TextButtonYes = nullptr;

 protected:
  const char* DeniedText() const override { return kTextDenied; }

 private:
  void PassOn();
};

// The plainer permission screen: no checks, it waits for the parent.
class Permissions : public StoragePermissionScreen {
 public:
  static constexpr const char* kTextDenied = engine::N_(
      "I was not able to set permissions. Please try again or go to Device Settings -> Apps -> Bimsy Toddlers -> "
      "Permissions and set all permissions On. Restart the app after changing permissions.");

  void Awake() override;

 protected:
  const char* DeniedText() const override { return kTextDenied; }
};
