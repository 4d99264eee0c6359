#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Log;

// Services of the device the app runs on.
class Platform {
 public:
  Platform(std::filesystem::path userDataDir, Log& log);

  // The app's private data folder (created on first use).
  const std::filesystem::path& UserDataDir() const { return dataDir_; }
  // A random identifier made once per installation and kept in the data folder.
  std::string DeviceId();
  // "Android", "iOS", or the desktop system's name.
  std::string PlatformName() const;
  bool IsAndroid() const { return PlatformName() == "Android"; }
  bool IsIOS() const { return PlatformName() == "iOS"; }

  // Opens a web address or mailto: link in the system's programs. Every
  // address is remembered so tests can read it; with opening switched off
  // (headless runs) nothing is launched.
  bool OpenUrl(const std::string& url);
  void SetOpenUrls(bool on) { openUrls_ = on; }
  const std::vector<std::string>& OpenedUrls() const { return opened_; }

  // Ends the app at the end of the current frame.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  void ClearQuit() { quitRequested_ = false; }

 private:
  std::filesystem::path dataDir_;
  Log& log_;
  std::string deviceId_;
  bool openUrls_ = true;
  bool quitRequested_ = false;
  std::vector<std::string> opened_;
};

// The data folder: BIMSY_DATA_DIR, else $XDG_DATA_HOME/bimsy-toddlers, else
// ~/.local/share/bimsy-toddlers.
std::filesystem::path DefaultDataDir();

}  // namespace engine
