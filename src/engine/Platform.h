// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Log;

// The operating system's runtime permissions. A check answers at once; a
// request returns at once and later calls `granted` or `denied` once for each
// name asked for, on the main thread.
class PermissionService {
 public:
  using Callback = std::function<void(const std::string& permission)>;
  virtual ~PermissionService() = default;
  virtual bool HasUserAuthorizedPermission(const std::string& permission) = 0;
  virtual void RequestUserPermissions(const std::vector<std::string>& permissions, Callback granted,
                                      Callback denied) = 0;
};

// Desktop systems have no runtime permissions: every one is held, and a
// request is granted at once.
class DesktopPermissionService : public PermissionService {
 public:
  bool HasUserAuthorizedPermission(const std::string&) override { return true; }
  void RequestUserPermissions(const std::vector<std::string>& permissions, Callback granted, Callback denied) override;
};

// Services of the device the app runs on.
class Platform {
 public:
  Platform(std::filesystem::path userDataDir, Log& log);

  // The app's private data folder (created on first use).
  const std::filesystem::path& UserDataDir() const { return dataDir_; }
  // Where the files of the profile in use live: the data folder itself, or a
  // sub-folder of it when the app keeps one set of files per profile.
  const std::filesystem::path& ProfileDir() const { return profileDir_.empty() ? dataDir_ : profileDir_; }
  // An empty path goes back to the data folder; the folder is created.
  void SetProfileDir(std::filesystem::path dir);
  // A random identifier made once per installation and kept in the data folder.
  std::string DeviceId();
  static constexpr uintmax_t kMaxDeviceIdBytes = 64;
  // "Android", "iOS", or the desktop system's name.
  std::string PlatformName() const;
  bool IsAndroid() const { return PlatformName() == "Android"; }
  bool IsIOS() const { return PlatformName() == "iOS"; }
  // A port (or a test) names the system it runs on; "" goes back to SDL's name.
  void SetPlatformName(std::string name) { platformName_ = std::move(name); }
  // Whether the device has a touch screen (in the browser: touch points); a
  // test may say so itself.
  bool HasTouchScreen() const;
  void SetTouchScreen(bool on) {
    touchScreen_ = on;
    touchScreenSet_ = true;
  }

  // Runtime permissions: the desktop form unless a port installs its own.
  PermissionService& Permissions() { return *permissions_; }
  void SetPermissionService(std::unique_ptr<PermissionService> service);

  // Opens a web address or mailto: link in the system's programs. Every
  // address is remembered so tests can read it; with opening switched off
  // (headless runs) nothing is launched.
  bool OpenUrl(const std::string& url);
  void SetOpenUrls(bool on) { openUrls_ = on; }
  const std::vector<std::string>& OpenedUrls() const { return opened_; }

  // The user's languages, most wanted first ("de_AT", "pt_BR", "zh"), as the
  // system (or the browser) lists them; a test may set its own list.
  // The user's languages, best first: on a desktop as gettext picks them from
  // the environment (below), else the system's (in a browser navigator.languages).
  std::vector<std::string> PreferredLocales() const;
  void SetPreferredLocales(std::vector<std::string> locales) {
    locales_ = std::move(locales);
    localesSet_ = true;
  }

  // Hands memory freed by the app back to the system (after a scene's pictures
  // are released), so the resident size follows what is really in use.
  void CollectGarbage();

  // Ends the app at the end of the current frame.
  void Quit() { quitRequested_ = true; }
  // The user asked to close the app (the window's close button, Alt+F4,
  // Escape or the system's back key). The handler, when set, decides: true
  // means it took the request (asked a grown-up, or refused); without one, or
  // when it returns false, the app quits.
  void RequestClose() {
    if (!closeHandler_ || !closeHandler_()) Quit();
  }
  void SetCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }
  bool QuitRequested() const { return quitRequested_; }
  void ClearQuit() { quitRequested_ = false; }
  // Ends the process now, after the shutdown hooks have flushed the stores.
  // A port or a test may put its own ending in place.
  void EndProcess();
  void SetProcessEnder(std::function<void()> ender) { processEnder_ = std::move(ender); }

 private:
  std::filesystem::path dataDir_;
  std::filesystem::path profileDir_;
  Log& log_;
  std::string deviceId_;
  bool openUrls_ = true;
  bool quitRequested_ = false;
  std::vector<std::string> opened_;
  std::string platformName_;
  bool touchScreen_ = false;
  bool touchScreenSet_ = false;
  std::vector<std::string> locales_;
  bool localesSet_ = false;
  std::unique_ptr<PermissionService> permissions_;
  std::function<void()> processEnder_;
  std::function<bool()> closeHandler_;
};

// The data folder: BIMSY_DATA_DIR, else $XDG_DATA_HOME/bimsy-toddlers, else
// ~/.local/share/bimsy-toddlers.
std::filesystem::path DefaultDataDir();

// The locales gettext would use, best first, from the environment as `get`
// reads it: the locale is the first set of LC_ALL, LC_MESSAGES and LANG;
// unless it is C or POSIX, LANGUAGE's list (colon-separated) comes before it.
// {"C"} for the C locale, empty when none is set.
std::vector<std::string> LocalesFromEnvironment(const std::function<const char*(const char*)>& get);

}  // namespace engine
