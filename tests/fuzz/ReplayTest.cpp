// Every seed and every input that once failed, through the fuzz targets'
// checks, in every build (the fuzzers themselves need clang).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FuzzSupport.h"

namespace {

// Gives the check each regular file of the target's two folders, read whole and in binary mode so
// that no byte is altered. An empty file still counts as an input and is passed with size 0.
void Replay(const std::string& target, int (*check)(const uint8_t*, size_t)) {
  int inputs = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const std::filesystem::path dir = std::filesystem::path(BIMSY_SOURCE_DIR) / "tests/fuzz" / kind / target;
    // A target may have only one of the folders; the count after the loop catches one that has
    // neither.
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      const std::string bytes = ss.str();
      // Adds the input's path to gtest failures raised until this pass of the loop ends.
      SCOPED_TRACE(e.path().string());
      check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  // Without this, a misspelt target would pass having checked nothing.
  EXPECT_GT(inputs, 0) << "no seeds for " << target;
}

TEST(FuzzReplay, Catalogue) { Replay("catalogue", fuzz::FuzzCatalogue); }
TEST(FuzzReplay, Preferences) { Replay("preferences", fuzz::FuzzPreferences); }
TEST(FuzzReplay, Settings) { Replay("settings", fuzz::FuzzSettings); }
TEST(FuzzReplay, Script) { Replay("script", fuzz::FuzzScript); }
TEST(FuzzReplay, Layout) { Replay("layout", fuzz::FuzzLayout); }
TEST(FuzzReplay, Family) { Replay("family", fuzz::FuzzFamily); }
TEST(FuzzReplay, Statistics) { Replay("statistics", fuzz::FuzzStatistics); }
TEST(FuzzReplay, Mo) { Replay("mo", fuzz::FuzzMo); }

}  // namespace
