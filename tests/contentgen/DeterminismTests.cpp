// SPDX-License-Identifier: GPL-3.0-or-later
// One seed gives byte-identical pictures and catalogue; another seed changes them.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ContentFixture.h"

using namespace contentgen_tests;
namespace fs = std::filesystem;

namespace {

// Runs the generator again into a temporary folder and compares the bytes with the content the
// build made. Generate() starts the program and returns its exit status, Slurp() reads whole files
// for the comparison, and the Regenerated fixture clears the folder before and after each test.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

int Generate(const fs::path& out, long long seed, int jobs) {
  std::vector<std::string> args = {CONTENTGEN_EXE,
                                   "--out",
                                   out.string(),
                                   "--emoji",
                                   CONTENTGEN_EMOJI_DIR,
                                   "--themes",
                                   BIMSY_ASSET_DIR "/themes.json",
                                   "--seed",
                                   std::to_string(seed),
                                   "--jobs",
                                   std::to_string(jobs),
                                   "--only",
                                   "puzzles,mascot,effects,interface,playtime"};
  return Spawn(std::move(args));
}

class Regenerated : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("contentgen-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

}  // namespace

TEST_F(Regenerated, SameSeedOnOtherThreadCountGivesIdenticalFiles) {
  // A different thread count from the build's run: the split must not matter.
  ASSERT_EQ(Generate(dir_ / "a", CONTENTGEN_SEED, 3), 0);
  size_t compared = 0;
  for (auto& e : fs::recursive_directory_iterator(dir_ / "a")) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    if (ext != ".png" && ext != ".xml" && ext != ".json") continue;
    fs::path rel = fs::relative(e.path(), dir_ / "a");
    // The walk covers only the new run's files, so content the build has beyond the parts listed
    // in Generate() is not missed here.
    ASSERT_TRUE(fs::exists(ContentDir() / rel)) << rel;
    // Comparing inside EXPECT_TRUE keeps whole files out of the failure message.
    EXPECT_TRUE(Slurp(e.path()) == Slurp(ContentDir() / rel)) << rel << " differs";
    ++compared;
  }
  // Without this, a run that wrote no files would pass, as the loop would have nothing to compare.
  EXPECT_GT(compared, 500u);
}

TEST_F(Regenerated, AnotherSeedGivesAnotherCatalogue) {
  ASSERT_EQ(Generate(dir_ / "b", CONTENTGEN_SEED + 1, 2), 0);
  EXPECT_NE(Slurp(dir_ / "b" / "scenes.xml"), Slurp(ContentDir() / "scenes.xml"));
}
