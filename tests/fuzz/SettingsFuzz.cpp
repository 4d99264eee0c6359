// The platform settings store: load, save, load gives the same values, and
// numbers it keeps unread stay as they were.
#include <string>

#include "FuzzSupport.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "support/TestApp.h"

namespace fuzz {

int FuzzSettings(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = DataDir() / "settings";
  std::filesystem::create_directories(dir);
  RemoveAll(dir);
  const auto file = dir / "settings.json";
  WriteFile(file, std::string(reinterpret_cast<const char*>(data), size));
  engine::Log& log = App().engine().log();
  engine::SettingsStore first(file, log);
  FUZZ_CHECK(first.Save(), "save failed");
  engine::SettingsStore second(file, log);
  FUZZ_CHECK(first.Values() == second.Values(), "values changed across load, save, load");
  FUZZ_CHECK(first.KeptNumbers() == second.KeptNumbers(), "kept numbers changed");
  for (const auto& [key, value] : first.Values()) {
    // Typed reads of every value stay defined whatever it holds.
    (void)first.GetInt(key, -1);
    (void)first.GetFloat(key, -1.0f);
    (void)first.GetString(key, "");
    (void)value;
  }
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzSettings)
