// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <random>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/DataFolders.h"
#include "engine/FileWriter.h"
#include "engine/Languages.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UiSystem.h"
#include "engine/World.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  assert(!g_current && "one engine at a time");
  g_current = this;
  if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
  if (options_.assetDir.empty()) options_.assetDir = DefaultDataFolder(DataKind::Assets);
  if (options_.contentDir.empty()) options_.contentDir = DefaultDataFolder(DataKind::Content);
  log_ = std::make_unique<Log>();
  log_->SetStderr(options_.logToStderr);
  uint64_t seed = options_.seed;
  if (seed == 0) seed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  random_ = std::make_unique<Random>(seed);
  platform_ = std::make_unique<Platform>(options_.dataDir, *log_);
  platform_->SetOpenUrls(options_.openUrls);
#ifndef __EMSCRIPTEN__  // the browser's log is its console
  log_->SetFile(options_.dataDir / "bimsy-toddlers.log");
#endif
  settings_ = std::make_unique<SettingsStore>(options_.dataDir / "settings.json", *log_);
  familySettings_ = std::make_unique<SettingsStore>(options_.dataDir / kFamilySettingsFile, *log_);
  AddFamilyKeys({Languages::kSettingKey});
  clock_ = std::make_unique<Clock>();
  resources_ = std::make_unique<Resources>(options_.assetDir, options_.contentDir, *log_);
  for (const auto& dir : options_.extraAssetDirs) resources_->AddAssetDir(dir);
  world_ = std::make_unique<World>(*this);
  audio_ = std::make_unique<Audio>(*log_, *clock_, *world_);
  languages_ = std::make_unique<Languages>(*this);
  RegisterInterfaceComponents(world_->registry());
}

Engine::~Engine() {
  world_.reset();
  ui_.reset();
  languages_.reset();
  audio_.reset();  // after the sources that hold its clips
  // Writes queued by the screens' last saves land before the log they report to goes.
  WaitForBackgroundWrites();
  g_current = nullptr;
}

Engine& Engine::Get() {
  assert(g_current && "no engine");
  return *g_current;
}

UiSystem& Engine::ui() {
  if (!ui_) ui_ = std::make_unique<UiSystem>(*this);
  return *ui_;
}

void Engine::UseSettingsFile(const std::filesystem::path& file) {
  if (settings_->File() == file) return;
  settings_->SaveIfDirty();
  settings_ = std::make_unique<SettingsStore>(file, *log_);
  MoveFamilyKeys();
}

void Engine::AddFamilyKeys(const std::vector<std::string>& keys) {
  for (const auto& k : keys) {
    if (std::find(familyKeys_.begin(), familyKeys_.end(), k) == familyKeys_.end()) familyKeys_.push_back(k);
  }
  MoveFamilyKeys();
}

// Older versions kept these choices in a player's own file; the first file
// that has one hands it over, later copies are dropped.
void Engine::MoveFamilyKeys() {
  bool moved = false;
  for (const auto& k : familyKeys_) {
    if (!settings_->HasKey(k)) continue;
    if (!familySettings_->HasKey(k)) {
      const auto& values = settings_->Values();
      if (auto it = values.find(k); it != values.end()) {
        if (const int* i = std::get_if<int>(&it->second)) familySettings_->SetInt(k, *i);
        if (const float* f = std::get_if<float>(&it->second)) familySettings_->SetFloat(k, *f);
        if (const std::string* t = std::get_if<std::string>(&it->second)) familySettings_->SetString(k, *t);
      }
    }
    settings_->DeleteKey(k);
    moved = true;
  }
  // The family's copy is written before the player's copy goes.
  if (moved && familySettings_->SaveIfDirty()) settings_->Save();
}

bool Engine::Exists() { return g_current != nullptr; }

void Engine::AddShutdownHook(void (*hook)()) { shutdownHooks_.push_back(hook); }

void Engine::RunShutdownHooks() {
  // A hook may load a store that registers a hook of its own.
  const auto hooks = shutdownHooks_;
  for (auto hook : hooks) hook();
  // Saved last, so settings changed by a hook are written too.
  settings_->SaveIfDirty();
}

}  // namespace engine
