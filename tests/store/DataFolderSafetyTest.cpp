// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing the app writes leaves its data folder: a link planted in it, in the
// place of any file or folder of the stores, is refused or replaced, never
// written through. And the folder is the user's alone from its first file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "content/ContentTestSupport.h"
#include "engine/InstanceLock.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "store/Family.h"
#include "store/Statistics.h"

namespace {

namespace fs = std::filesystem;

engine::EngineOptions Options(const fs::path& dir) {
  engine::EngineOptions o;
  o.dataDir = dir;
  o.logToStderr = false;
  return o;
}

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class DataFolderSafety : public contenttest::AppStateTest {
 protected:
  // Everything the stores write in a run: settings, preferences, statistics,
  // the family, a second child's folder.
  void WriteEverything() {
    engine().settings().SetInt("LastPuzzleSolvedInTheme0", 3);
    engine().settings().Save();
    PlayerHash::SetString("Space_01", "Scene Completed");
    PlayerHash::Flush();
    Statistics::AddStatisticsTail("2027-01-02,2001,Space_01,3.5,0");
    Statistics::FlushToLocalFile();
    const int added = Family::AddChild("cat");
    if (added >= 0) Family::SelectChild(added);
    PlayerHash::SetString("Space_02", "Scene Completed");
    PlayerHash::Flush();
    engine().settings().Save();
  }
  testutil::TempDir outside_{"bimsy-outside"};
};

TEST_F(DataFolderSafety, ALinkInTheDataFolderIsNeverWrittenThrough) {
  const char* links[] = {"statistics.csv",  "settings.json.tmp",  "PlayerHash.txt.tmp",
                         "PlayerHash.txt",  "bimsy-toddlers.log", "bimsy-toddlers.lock",
                         "family.json.tmp", "settings.json",      "child2",
                         "outbox",          "device-id.tmp"};
  for (const char* name : links) {
    SCOPED_TRACE(name);
    engine_.reset();
    testutil::ResetAppStatics();
    for (const auto& e : fs::directory_iterator(data_.path())) fs::remove_all(e.path());
    for (const auto& e : fs::directory_iterator(outside_.path())) fs::remove_all(e.path());
    const bool folder = std::string(name) == "child2" || std::string(name) == "outbox";
    const fs::path target = outside_.path() / (folder ? "dir" : "target.txt");
    if (folder) {
      fs::create_directories(target);
    } else {
      std::ofstream(target) << "outside\n";
      fs::permissions(target, fs::perms(0644));
    }
    fs::create_symlink(target, DataFile(name));

    {
      engine::InstanceLock lock(data_.path());
      if (std::string(name) == "bimsy-toddlers.lock") {
        EXPECT_FALSE(lock.Held());
        EXPECT_NE(lock.Error().find("is a link; not followed"), std::string::npos) << lock.Error();
      }
      Restart();
      WriteEverything();
      if (std::string(name) == "outbox") {
        EXPECT_FALSE(engine::MakeFolder(DataFile("outbox")));
      }
      engine().log().Warning("a line for the log file");
      engine_.reset();
    }
    if (std::string(name) == "statistics.csv") {
      // The link goes aside; the records start a file of their own.
      EXPECT_TRUE(fs::is_symlink(DataFile("statistics.csv.corrupt")));
      EXPECT_NE(engine::ReadWholeFile(DataFile("statistics.csv")).value_or("").find("Space_01"), std::string::npos);
    }
    if (folder) {
      EXPECT_TRUE(fs::is_empty(target));
    } else {
      EXPECT_EQ(engine::ReadWholeFile(target).value_or(""), "outside\n");
      EXPECT_EQ(ModeOf(target), 0644u);
    }
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(outside_.path())) entries += e.path() == target ? 0 : 1;
    EXPECT_EQ(entries, 0u) << "nothing new outside";
  }
}

TEST_F(DataFolderSafety, TheFolderAndItsFilesAreTheUsersAloneFromTheStart) {
  testutil::TempDir base("bimsy-modes");
  const fs::path fresh = base.path() / "new" / "data";
  engine_.reset();
  {
    engine::InstanceLock lock(fresh);  // the first thing made, before the engine
    ASSERT_TRUE(lock.Held()) << lock.Error();
    engine::Engine e(Options(fresh));
    e.log().Warning("a line for the log file");
    e.platform().SetProfileDir(fresh / "child2");
  }
  EXPECT_EQ(ModeOf(fresh), 0700u);
  EXPECT_EQ(ModeOf(fresh / "child2"), 0700u);
  EXPECT_EQ(ModeOf(fresh / engine::InstanceLock::kFileName), 0600u);
  EXPECT_EQ(ModeOf(fresh / "bimsy-toddlers.log"), 0600u);

  // A folder left open by an older version is tightened at the next start.
  fs::permissions(fresh, fs::perms(0755));
  fs::permissions(fresh / "child2", fs::perms(0755));
  {
    engine::InstanceLock lock(fresh);
    engine::Engine e(Options(fresh));
    e.platform().SetProfileDir(fresh / "child2");
  }
  EXPECT_EQ(ModeOf(fresh), 0700u);
  EXPECT_EQ(ModeOf(fresh / "child2"), 0700u);
}

}  // namespace
