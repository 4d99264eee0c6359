// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace engine {

class Log;
class Random;
class SettingsStore;
class Platform;
class Clock;
class Resources;
class World;
class Renderer;
class Input;
class TextureLoader;
class Audio;
class UiSystem;
class Languages;

struct EngineOptions {
  std::filesystem::path dataDir;                      // empty: DefaultDataDir()
  std::filesystem::path assetDir;                     // empty: DefaultDataFolder(DataKind::Assets)
  std::filesystem::path contentDir;                   // empty: DefaultDataFolder(DataKind::Content)
  std::vector<std::filesystem::path> extraAssetDirs;  // searched after assetDir
  uint64_t seed = 0;                                  // 0: seeded from the device
  bool logToStderr = true;
  bool openUrls = true;
};

// The one context through which app code reaches the engine's services.
// Exactly one lives at a time; app classes with class-wide state reach it
// through Engine::Get().
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Get();
  static bool Exists();
  // The thread that made the engine; its services are not for other threads.
  bool OnEngineThread() const { return std::this_thread::get_id() == thread_; }

  Log& log() { return *log_; }
  Random& random() { return *random_; }
  SettingsStore& settings() { return *settings_; }
  // Saves the settings store if it changed and reads `file` in its place.
  void UseSettingsFile(const std::filesystem::path& file);
  // The choices that hold for everyone on the device (language, sound, the
  // window), kept apart from the per-player settings in the data folder.
  static constexpr const char* kFamilySettingsFile = "family-settings.json";
  SettingsStore& familySettings() { return *familySettings_; }
  // Keys that belong in familySettings(): they move there from the settings
  // file in use now and from every one used later, unless already there.
  void AddFamilyKeys(const std::vector<std::string>& keys);
  Platform& platform() { return *platform_; }
  Clock& clock() { return *clock_; }
  Resources& resources() { return *resources_; }
  World& world() { return *world_; }
  const EngineOptions& options() const { return options_; }
  // Sound; the device opens on first use (silent without one).
  Audio& audio() { return *audio_; }
  // The interface: canvases, pointer routing, fonts; made on first use.
  UiSystem& ui();
  // The shipped languages, the current one and its text catalogue.
  Languages& languages() { return *languages_; }

  // Video and input exist while the app has a window or an offscreen target
  // (the app and TestApp set them); null in plain logic tests.
  Renderer* renderer() { return renderer_; }
  Input* input() { return input_; }
  TextureLoader* textures() { return textures_; }
  void SetRenderer(Renderer* r) { renderer_ = r; }
  void SetInput(Input* i) { input_ = i; }
  void SetTextures(TextureLoader* t) { textures_ = t; }

  // Runs every time the app ends or goes to the background (stores flush here).
  void AddShutdownHook(void (*hook)());
  void RunShutdownHooks();

 private:
  EngineOptions options_;
  std::thread::id thread_ = std::this_thread::get_id();
  std::unique_ptr<Log> log_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<SettingsStore> familySettings_;
  std::vector<std::string> familyKeys_;
  void MoveFamilyKeys();
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<World> world_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<UiSystem> ui_;
  std::unique_ptr<Languages> languages_;
  std::vector<void (*)()> shutdownHooks_;
  Renderer* renderer_ = nullptr;
  Input* input_ = nullptr;
  TextureLoader* textures_ = nullptr;
};

}  // namespace engine
