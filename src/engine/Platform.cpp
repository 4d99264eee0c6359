// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Platform.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/web/Browser.h"
#endif

namespace engine {

// Answers the app's questions about its device (folders, identifier, languages, touch,
// permissions) and carries out requests to open an address or end the process. The constructor
// makes the data folder first, because the device identifier is read from and written to it.
// Several answers can be overridden through setters, and the override is checked before SDL, the
// browser or the environment is asked. File and folder failures are logged and the object stays
// usable; the log is held by reference and must outlive it.
Platform::Platform(std::filesystem::path userDataDir, Log& log)
    : dataDir_(std::move(userDataDir)), log_(log), permissions_(std::make_unique<DesktopPermissionService>()) {
  // A child's personal data: the folder is the user's alone, and nothing in
  // it is reached through a link.
  SetDataFolder(dataDir_);
  std::string error;
  if (!MakeFolder(dataDir_, &error)) log_.Error("platform: cannot create data folder: " + error);
}

void Platform::SetProfileDir(std::filesystem::path dir) {
  profileDir_ = std::move(dir);
  // The data folder is stored as an empty path, so ProfileDir() has a single fallback case.
  if (profileDir_.empty() || profileDir_ == dataDir_) {
    profileDir_.clear();
    return;
  }
  std::string error;
  if (!MakeFolder(profileDir_, &error)) log_.Error("platform: cannot create profile folder: " + error);
}

// The first call reads or makes the identifier; later calls return the cached copy without
// touching the disk.
std::string Platform::DeviceId() {
  if (!deviceId_.empty()) return deviceId_;
  const auto file = dataDir_ / "device-id";
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > kMaxDeviceIdBytes) {
    // Ours holds 33 bytes; a huge one is not read whole into memory.
    std::string error;
    const std::string aside = SetAside(file, &error);
    log_.Error("platform: " + file.string() + " has " + std::to_string(size) + " bytes, more than " +
               std::to_string(kMaxDeviceIdBytes) + "; " + (aside.empty() ? error : "set aside as " + aside) +
               ", making a new identifier");
  } else if (auto text = ReadWholeFile(file)) {
    std::string id;
    // Keeping only hex digits drops the trailing newline; fewer than 16 left counts as damaged,
    // and a new identifier replaces it.
    for (char c : *text) {
      if (std::isxdigit(static_cast<unsigned char>(c))) id += c;
    }
    if (id.size() >= 16) return deviceId_ = id;
  }
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
  std::string error;
  // When the write fails, the identifier still holds for this run through the cache.
  if (!WriteFileAtomically(file, id + "\n", &error)) {
    log_.Warning("platform: cannot keep the device identifier: " + error);
  }
  return deviceId_ = id;
}

std::string Platform::PlatformName() const {
  return platformName_.empty() ? std::string(SDL_GetPlatform()) : platformName_;
}

#ifdef __EMSCRIPTEN__
EM_JS(int, bimsy_web_touch_points, (), { return navigator.maxTouchPoints || ('ontouchstart' in window ? 1 : 0); });
#endif

bool Platform::HasTouchScreen() const {
  // A separate flag is needed because false is itself a valid override.
  if (touchScreenSet_) return touchScreen_;
#ifdef __EMSCRIPTEN__
  return bimsy_web_touch_points() > 0;
#else
  return SDL_GetNumTouchDevices() > 0;
#endif
}

// The callback runs inside this call, once per listed name in order, so the caller must be ready
// for it before asking. The denied callback is never used.
void DesktopPermissionService::RequestUserPermissions(const std::vector<std::string>& permissions, Callback granted,
                                                      Callback) {
  for (const auto& p : permissions) {
    if (granted) granted(p);
  }
}

void Platform::SetPermissionService(std::unique_ptr<PermissionService> service) {
  // Null restores the desktop service, so permissions_ is never null and Permissions() can
  // dereference it.
  permissions_ = service ? std::move(service) : std::make_unique<DesktopPermissionService>();
}

void Platform::EndProcess() {
  // A custom ender replaces everything below, including the shutdown hooks and the flush.
  if (processEnder_) {
    processEnder_();
    return;
  }
  log_.Info("platform: ending the process");
  if (Engine::Exists()) Engine::Get().RunShutdownHooks();
  // _Exit skips destructors, atexit handlers and stdio flushing, so buffered output must be
  // written here.
  std::fflush(nullptr);
#ifdef __EMSCRIPTEN__
  emscripten_force_exit(0);  // the page syncs the data folder and reports the end
#endif
  std::_Exit(0);
}

bool Platform::OpenUrl(const std::string& url) {
  // Recorded before the switch is checked, so addresses that are not launched or fail to open are
  // listed too.
  opened_.push_back(url);
  if (!openUrls_) {
    log_.Info("platform: would open " + url);
    return true;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    log_.Warning(std::string("platform: cannot open the address: ") + SDL_GetError());
    return false;
  }
  return true;
}

void Platform::CollectGarbage() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

std::filesystem::path DefaultDataDir() {
#ifdef __EMSCRIPTEN__
  return web::kDataDir;  // the page keeps it in IndexedDB
#endif
  // A variable set to an empty string counts as unset and falls through to the next.
  if (const char* d = std::getenv("BIMSY_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "bimsy-toddlers";
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/bimsy-toddlers";
  return std::filesystem::current_path() / "bimsy-data";
}

std::vector<std::string> LocalesFromEnvironment(const std::function<const char*(const char*)>& get) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = get(name); v && *v) {
      locale = v;
      break;
    }
  }
  if (locale.empty()) return {};
  // The codeset and modifier are cut only for this test: C.UTF-8 gives C, and LANGUAGE is then
  // ignored.
  const std::string base = locale.substr(0, locale.find_first_of(".@"));
  if (base == "C" || base == "POSIX") return {"C"};
  std::vector<std::string> out;
  if (const char* list = get("LANGUAGE"); list && *list) {
    std::string all = list;
    // Empty entries are skipped: "de::en" gives de and en. With LANG=de_AT.UTF-8 the result is de,
    // en, de_AT.UTF-8.
    for (size_t at = 0; at <= all.size();) {
      const size_t end = std::min(all.find(':', at), all.size());
      if (end > at) out.push_back(all.substr(at, end - at));
      at = end + 1;
    }
  }
  out.push_back(locale);
  return out;
}

std::vector<std::string> Platform::PreferredLocales() const {
  if (localesSet_) return locales_;
#ifndef __EMSCRIPTEN__
  // A C locale yields a non-empty list, so SDL is asked only when none of the three locale
  // variables is set.
  if (auto env = LocalesFromEnvironment([](const char* name) { return std::getenv(name); }); !env.empty()) return env;
#endif
  std::vector<std::string> out;
  if (SDL_Locale* list = SDL_GetPreferredLocales()) {
    // SDL ends the list with an entry whose language is null; country may be null, leaving just
    // the language, as in "zh".
    for (const SDL_Locale* l = list; l->language; ++l) {
      std::string name = l->language;
      if (l->country) name += std::string("_") + l->country;
      out.push_back(std::move(name));
    }
    SDL_free(list);
  }
  return out;
}

}  // namespace engine
