// SPDX-License-Identifier: GPL-3.0-or-later
// The app as installed: data found beside the executable, the overrides, the
// parents' start options, --version and the manual page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "PlatformSupport.h"
#include "engine/DataFolders.h"

namespace {

namespace fs = std::filesystem;
using platform_test::RunCommand;

const std::string kApp = std::string(BIMSY_BINARY_DIR) + "/bimsy-toddlers";

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "{}";
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sets (or with nullptr clears) an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolders, AGivenFolderWinsOverTheEnvironmentAndAFolderWithoutItsFileIsNamed) {
  const fs::path dir = platform_test::TempDir("datafolders");
  Touch(dir / "opt-assets/build-order.json");
  Touch(dir / "env-assets/build-order.json");
  Touch(dir / "opt-content/scenes.xml");
  Touch(dir / "env-content/scenes.xml");
  fs::create_directories(dir / "empty");
  const std::string e = (dir / "empty").string();
  const struct {
    const char* what;
    std::string optAssets, optContent, envAssets, envContent;
    std::string assets, content;  // expected folders, or empty for a failure
    std::string error;            // a part of the one-line message
  } cases[] = {
      {"options", (dir / "opt-assets").string(), (dir / "opt-content").string(), (dir / "env-assets").string(),
       (dir / "env-content").string(), (dir / "opt-assets").string(), (dir / "opt-content").string(), ""},
      {"environment", "", "", (dir / "env-assets").string(), (dir / "env-content").string(),
       (dir / "env-assets").string(), (dir / "env-content").string(), ""},
      {"option without scenes.xml", "", e, "", "", "", "", "no content folder (with scenes.xml) in " + e + ";"},
      {"environment without build-order.json", "", "", e, "", "", "",
       "no assets folder (with build-order.json) in " + e + "; name one with --assets-dir or BIMSY_ASSETS_DIR"},
  };
  for (const auto& c : cases) {
    EnvVar a("BIMSY_ASSETS_DIR", c.envAssets.empty() ? nullptr : c.envAssets.c_str());
    EnvVar b("BIMSY_CONTENT_DIR", c.envContent.empty() ? nullptr : c.envContent.c_str());
    std::string error;
    auto found = engine::FindDataFolders({c.optAssets, c.optContent}, &error);
    if (c.assets.empty()) {
      EXPECT_FALSE(found) << c.what;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    } else {
      ASSERT_TRUE(found) << c.what << ": " << error;
      EXPECT_EQ(found->assetDir, c.assets) << c.what;
      EXPECT_EQ(found->contentDir, c.content) << c.what;
    }
  }
  fs::remove_all(dir);
}

// A copy of the executable in a prefix of its own reads <prefix>/share/games/bimsy-toddlers,
// and never this build tree, even though it is still there.
TEST(CommandLine, AnInstalledCopyFindsItsDataBesideItselfAndNamesWhereItLooked) {
  const fs::path prefix = platform_test::TempDir("prefix");
  fs::create_directories(prefix / "bin");
  fs::copy_file(kApp, prefix / "bin/bimsy-toddlers");
  const std::string app = (prefix / "bin/bimsy-toddlers").string();
  const std::string run = "cd / && env -u BIMSY_ASSETS_DIR -u BIMSY_CONTENT_DIR " + app +
                          " --headless --frames 2 --data-dir " + (prefix / "data").string();
  std::string out;
  EXPECT_EQ(RunCommand(run, &out), 2);
  const std::string looked = (prefix / "share/games/bimsy-toddlers/assets").string();
  EXPECT_EQ(out, "bimsy-toddlers: no assets folder (with build-order.json) in " + looked +
                     "; name one with --assets-dir or BIMSY_ASSETS_DIR\n");

  fs::create_directories(prefix / "share/games/bimsy-toddlers");
  fs::create_directory_symlink(BIMSY_ASSET_DIR, prefix / "share/games/bimsy-toddlers/assets");
  EXPECT_EQ(RunCommand(run, &out), 2);
  EXPECT_NE(out.find("no content folder (with scenes.xml) in " +
                     (prefix / "share/games/bimsy-toddlers/content").string() + ";"),
            std::string::npos)
      << out;

  fs::create_directory_symlink(std::string(BIMSY_BINARY_DIR) + "/content",
                               prefix / "share/games/bimsy-toddlers/content");
  EXPECT_EQ(RunCommand(run + " --screen KIPO_Home --screenshot " + (prefix / "home.png").string(), &out), 0) << out;
  EXPECT_GT(fs::file_size(prefix / "home.png"), 10000u);
  fs::remove_all(prefix);
}

TEST(CommandLine, TheManualPageAndHelpListTheSameOptionsAndVersionIsTheProjects) {
  std::string help, version;
  ASSERT_EQ(RunCommand(kApp + " --help", &help), 0);
  ASSERT_EQ(RunCommand(kApp + " --version", &version), 0);
  EXPECT_EQ(version, std::string("bimsy-toddlers ") + BIMSY_VERSION + "\n");

  const std::string page = ReadFile(std::string(BIMSY_BINARY_DIR) + "/bimsy-toddlers.6");
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find(std::string("bimsy\\-toddlers ") + BIMSY_VERSION), std::string::npos);
  // --help: two spaces, then the option at the start of its line; the page: each option is a tag after .TP.
  auto options = [](const std::string& text, const std::regex& re) {
    std::set<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.insert((*it)[1]);
    return out;
  };
  const auto inHelp = options(help, std::regex(R"(\n  (--[a-z-]+))"));
  auto inPage = options(page, std::regex(R"(\.TP\n\\fB(\\-\\-[a-z\\-]+)\\fR)"));
  std::set<std::string> pageOptions;
  for (std::string o : inPage) pageOptions.insert(std::regex_replace(o, std::regex(R"(\\-)"), "-"));
  EXPECT_GE(inHelp.size(), 20u);  // the parse found the list, not a stray line
  EXPECT_EQ(inHelp, pageOptions) << "an option is in --help but not in docs/app.md's table, or the other way round";
}

// The themes a packaging text counts ("Twelve themes"), as numbers; -1 for a word that is no number.
std::vector<int> ThemeCounts(const std::string& text) {
  static const std::map<std::string, int> kWords = {
      {"one", 1},      {"two", 2},        {"three", 3},     {"four", 4},      {"five", 5},
      {"six", 6},      {"seven", 7},      {"eight", 8},     {"nine", 9},      {"ten", 10},
      {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15},
      {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20}};
  std::vector<int> out;
  const std::regex re(R"(([A-Za-z0-9]+) themes\b)");
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
    std::string w = (*it)[1];
    std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
    if (const auto k = kWords.find(w); k != kWords.end()) {
      out.push_back(k->second);
    } else if (std::all_of(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c); })) {
      out.push_back(std::stoi(w));
    }
  }
  return out;
}

// The manual page, the metainfo, the package description and the README count
// the themes of the table: the built ones the real table's, a page made from a table of three "Three".
TEST(Packaging, TextsCountTheThemesOfTheTable) {
  const nlohmann::json table = nlohmann::json::parse(ReadFile(std::string(BIMSY_SOURCE_DIR) + "/assets/themes.json"));
  const int themes = static_cast<int>(table["themes"].size());
  const fs::path dir = platform_test::TempDir("themes");
  nlohmann::json three = table;
  three["themes"].erase(three["themes"].begin() + 3, three["themes"].end());
  std::ofstream(dir / "themes.json") << three.dump();
  std::string out;
  ASSERT_EQ(RunCommand("python3 " + std::string(BIMSY_SOURCE_DIR) + "/packaging/manpage.py --app-md " +
                           BIMSY_SOURCE_DIR + "/docs/app.md --themes " + (dir / "themes.json").string() +
                           " --version 1 --date 2026-12-23 --out " + (dir / "three.6").string(),
                       &out),
            0)
      << out;
  const struct {
    fs::path file;
    int count;
  } cases[] = {{fs::path(BIMSY_BINARY_DIR) / "bimsy-toddlers.6", themes},
               {fs::path(BIMSY_BINARY_DIR) / "app.bimsy.toddlers.metainfo.xml", themes},
               {fs::path(BIMSY_BINARY_DIR) / "CPackConfig.cmake", themes},
               {fs::path(BIMSY_SOURCE_DIR) / "README.md", themes},
               {dir / "three.6", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    const std::string text = ReadFile(c.file);
    const auto counts = ThemeCounts(text);
    EXPECT_FALSE(counts.empty()) << "no count of themes";
    for (int n : counts) EXPECT_EQ(n, c.count);
  }
  const std::string metainfo = ReadFile(fs::path(BIMSY_BINARY_DIR) / "app.bimsy.toddlers.metainfo.xml");
  for (const auto& row : table["themes"]) EXPECT_NE(metainfo.find(row["name"].get<std::string>()), std::string::npos);
  fs::remove_all(dir);
}

// Parents' start options that outlive the run: the window mode, and the
// sound button's choice, which --mute does not overwrite.
TEST(CommandLine, WindowModeAndSoundChoiceAreRememberedAndMuteOnlyMutesOneStart) {
  const fs::path dir = platform_test::TempDir("remember");
  const std::string base =
      kApp + " --headless --fixed-dt 0.05 --screen KIPO_Home --data-dir " + (dir / "data").string();
  const fs::path settings = dir / "data/family-settings.json";
  auto setting = [&](const std::string& key) {
    std::smatch m;
    const std::string text = ReadFile(settings);
    return std::regex_search(text, m, std::regex("\"" + key + "\": (-?[0-9]+)")) ? m[1].str() : std::string("none");
  };
  // The two sound faces share one place: a tap there flips the sound whichever is shown.
  const std::string tap = "--script " + (dir / "tap.txt").string();
  const std::string idle = "--script " + (dir / "idle.txt").string();
  std::ofstream(dir / "tap.txt") << "wait 0.2\nclick ButtonSoundOn\nwait 0.1\nquit\n";
  std::ofstream(dir / "idle.txt") << "wait 0.2\nquit\n";
  // The file as written last: a rewrite (temporary file, then rename) changes both.
  auto written = [&] {
    struct stat st {};
    stat(settings.c_str(), &st);
    return std::pair(st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
  };
  const struct {
    std::string args;
    std::string fullscreen, soundOn;  // the stored values after the run
    bool rewritten = true;            // false: the run leaves the file as it was
  } runs[] = {
      {"--fullscreen " + idle, "1", "none"},
      {"--fullscreen " + idle, "1", "none", false},  // the same choice again writes nothing
      {idle, "1", "none", false},
      {"--windowed --hide-cursor " + idle, "0", "none"},
      {"--windowed " + idle, "0", "none", false},
      {"--mute " + idle, "0", "none", false},  // lining up the muted faces is no choice
      {"--mute " + tap, "0", "1"},             // muted, so the tap switched the sound on
      {tap, "0", "0"},
      {tap, "0", "1"},  // the run started with the remembered "off"
  };
  for (const auto& r : runs) {
    const auto before = written();
    std::string out;
    ASSERT_EQ(RunCommand(base + " " + r.args, &out), 0) << r.args << "\n" << out;
    EXPECT_EQ(setting("Fullscreen"), r.fullscreen) << r.args;
    EXPECT_EQ(setting("SoundOn"), r.soundOn) << r.args;
    if (!r.rewritten) {
      EXPECT_EQ(written(), before) << r.args << ": family-settings.json was written again";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
