// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PlayerProgress.h"

#include <ctime>
#include <string>
#include <vector>

#include "content/Global.h"
#include "content/ThemeTable.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "store/PlayerHash.h"
#include "store/TimeFunctions.h"

namespace {

// Wipes a player's progress from two separate stores: the platform settings and the PlayerHash
// table. ResetAll removes the settings keys, stamps the reset time and saves, then gathers the
// scene status keys, deletes them and flushes. The helper here tells a status from other
// PlayerHash entries by its value.
bool IsStatusText(const std::string& s) { return s == Global::SCENESTATUS_INPROGRESS || Global::IsCompletedStatus(s); }

}  // namespace

void PlayerProgress::ResetAll() {
  auto& engine = engine::Engine::Get();
  auto& settings = engine.settings();
  for (int b = 0; b < ThemeTable::Count(); ++b) {
    settings.DeleteKey("LastPuzzleSolvedInTheme" + std::to_string(b));
    // The two key families count differently: theme 0 owns "LastPuzzleSolvedInTheme0" but
    // "nBundleIndex1". ProgressReport reads them with the same offsets.
    settings.DeleteKey("nBundleIndex" + std::to_string(b + 1));
  }
  for (const char* key : {"CounterSun", "CounterMon", "CounterTue", "CounterWed", "CounterThu", "CounterFri",
                          "CounterSat", "DateOfLastSunday", "TotalNumberOfSolvedPuzzles"}) {
    settings.DeleteKey(key);
  }
  std::tm now = TimeFunctions::Now();
  char stamp[32];
  // Fixed-width fields from year down to second make text order equal time order; ProgressReport
  // compares this stamp with record stamps as plain strings.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &now);
  settings.SetString(kResetAtKey, stamp);
  settings.Save();

  // A status lives under the scene's name; statuses of scenes no longer in
  // the catalogue are recognised by their text.
  std::vector<std::string> statusKeys;
  if (const IRSceneContainer* catalogue = Global::SceneContainer(); catalogue && catalogue->maIRScenes) {
    for (const IRScene& scene : *catalogue->maIRScenes) {
      if (scene.Name && PlayerHash::HasKey(*scene.Name)) statusKeys.push_back(*scene.Name);
    }
  }
  for (const auto& [key, value] : PlayerHash::Table()) {
    (void)value;
    // The player's identifier is kept whatever its text; Statistics sends it as the mail body.
    if (key == PlayerHash::PlayerGUID) continue;
    if (auto text = PlayerHash::GetString(key); text && IsStatusText(*text)) statusKeys.push_back(key);
  }
  // Deleting waits until the walk over the table has ended, so the loop above never runs over a
  // table that is changing.
  for (const std::string& key : statusKeys) PlayerHash::DeleteKey(key);
  PlayerHash::Flush();

  Global::puzzleNumInThisSession = 0;
  engine.log().Info("Progress reset: " + std::to_string(statusKeys.size()) + " scene statuses cleared");
}
