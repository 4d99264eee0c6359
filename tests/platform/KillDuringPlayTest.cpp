// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "PlatformSupport.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "store/PlayerHash.h"

namespace {

namespace fs = std::filesystem;

const std::string kAppPath = std::string(BIMSY_BINARY_DIR) + "/bimsy-toddlers";

pid_t StartAutoplay(const fs::path& data) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(kAppPath.c_str(), kAppPath.c_str(), "--headless", "--data-dir", data.c_str(), "--fixed-dt", "0.05",
            "--autoplay", "1000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

struct Seen {
  bool enciphered = false;
  bool plainFile = false;
  bool corrupt = false;
  size_t solved = 0;
  std::string guid;
  bool settingsRead = false;
};

// What the next start would find, read from a copy so the check writes nothing back.
Seen Inspect(const fs::path& data, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::copy(data, scratch, fs::copy_options::recursive);
  fs::remove(scratch / "bimsy-toddlers.lock");
  Seen seen;
  for (const auto& e : fs::directory_iterator(scratch)) {
    seen.corrupt |= e.path().extension() == ".corrupt";
  }
  seen.plainFile = fs::exists(scratch / "PlayerHash.txt");
  Global::ResetClassState();
  PlayerHash::ResetClassState();
  {
    engine::EngineOptions o;
    o.dataDir = scratch;
    o.logToStderr = false;
    engine::Engine engine(o);
    seen.settingsRead = !engine.log().Contains("unreadable") && engine.settings().GetInt("PlayerHashEnciphered") == 1;
    seen.enciphered = PlayerHash::WasPreferenceFileEncrypted();
    for (const auto& [key, value] : PlayerHash::Table()) {
      if (auto s = std::get_if<std::string>(&value); s && *s == Global::SCENESTATUS_SOLVED) ++seen.solved;
    }
    seen.guid = PlayerHash::GetString(PlayerHash::PlayerGUID).value_or("");
    seen.corrupt |= engine.log().Contains(".corrupt");
    PlayerHash::ResetClassState();  // no flush at the engine's end
  }
  Global::ResetClassState();
  return seen;
}

// The app plays puzzles with the enciphered store on and is killed at random
// moments; each start finds a store that deciphers, with every puzzle solved
// before (at most the one in flight lost) and the same player identifier.
TEST(KillDuringPlay, TheEncipheredStoreSurvivesSigkillsAtAnyMoment) {
  const fs::path dir = platform_test::TempDir("kill");
  const fs::path data = dir / "data";
  fs::create_directories(data);
  std::ofstream(data / "settings.json") << "{\"PlayerHashEnciphered\": 1}\n";
  std::mt19937 rng(11);
  size_t solved = 0;
  std::string guid;
  // 40 kills at least; more on a slow machine until a few puzzles were solved between them.
  for (int round = 0; round < 40 || (solved < 3 && round < 120); ++round) {
    const pid_t pid = StartAutoplay(data);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + rng() % 2500));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " ended by itself, status " << WEXITSTATUS(status);

    const Seen seen = Inspect(data, dir / "scratch");
    EXPECT_FALSE(seen.corrupt) << "round " << round;
    EXPECT_TRUE(seen.settingsRead) << "round " << round;
    if (!fs::exists(data / "AdvancedPlayerHash.txt")) {
      EXPECT_EQ(solved, 0u) << "round " << round << ": the store is gone";
      continue;
    }
    EXPECT_TRUE(seen.enciphered) << "round " << round;
    EXPECT_FALSE(seen.plainFile) << "round " << round;
    EXPECT_GE(seen.solved, solved) << "round " << round << ": solved puzzles were lost";
    if (!guid.empty()) {
      EXPECT_EQ(seen.guid, guid) << "round " << round;
    }
    guid = seen.guid;
    solved = seen.solved;
  }
  // The kills fell during real play: puzzles were solved and stored between them.
  EXPECT_GE(solved, 1u);
  fs::remove_all(dir);
}

}  // namespace
