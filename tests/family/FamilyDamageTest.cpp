// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged family.json: what reads is kept, the file as it was is set aside,
// and no child's folder is ever deleted or handed to a new child.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/ContentTestSupport.h"
#include "engine/Log.h"
#include "store/Family.h"

namespace {

namespace fs = std::filesystem;

// Starts the store on damaged family.json texts and checks the family that comes out, the copy set
// aside and the progress files on disk. Each data folder is filled first and the app restarted
// after, because the new run must find the damage there. Children come from two sources, the
// entries in the file and the folders that hold progress, so the folders made for a case decide
// the expected family as much as its text does. kTwo is the sound text, used whole or cut short.
const char* kTwo = R"({"children": [{"animal": "fox", "name": "Mia", "folder": ""},
                                   {"animal": "panda", "name": "Ben", "folder": "child2"}],
                      "help": true, "dailyLimitMinutes": 20})";

class FamilyDamage : public contenttest::AppStateTest {
 protected:
  // A family of two, each with progress of their own.
  void WriteProgress(const std::string& folder) {
    const fs::path dir = folder.empty() ? data_.path() : data_.path() / folder;
    fs::create_directories(dir);
    // ASSERT_TRUE leaves only this helper, so the test that called it runs on after a failed
    // write.
    ASSERT_TRUE(engine::WriteFileAtomically(dir / "PlayerHash.txt", "Space_01 : Scene Completed : System.String"));
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call. Binary mode keeps it byte for byte, which the comparison with the set-aside copy
  // needs.
  void WriteFamily(const std::string& text) { std::ofstream(DataFile(Family::kFileName), std::ios::binary) << text; }
  static std::vector<std::string> Folders() {
    std::vector<std::string> out;
    for (const auto& c : Family::Children()) out.push_back(c.folder);
    return out;
  }
};

TEST_F(FamilyDamage, WhatReadsIsKeptTheFileIsSetAsideAndNoFolderIsLost) {
  using V = std::vector<std::string>;
  std::string fiveChildren = R"({"children": [)";
  // Gives the folders "", child2, child3, child4 and child5. The text has a variable of its own
  // because the loop below compares with it to know which case needs all five folders on disk.
  for (int i = 1; i <= 5; ++i) {
    fiveChildren += std::string(i > 1 ? ", " : "") + R"({"animal": "cat", "folder": ")" +
                    (i == 1 ? "" : "child" + std::to_string(i)) + "\"}";
  }
  fiveChildren += "]}";
  const struct {
    const char* what;
    std::string text;  // "<dir>": a folder in the file's place
    V children;        // their folders, in order
    V forgotten;       // after the ones that fit came back
    // False where the value is lost or has the wrong type: "yes" gives false, while the limit of
    // 20 beside it is kept. The cuts of kTwo lose both values, which stand after the children,
    // hence false and 0.
    bool help;
    int limit;
    const char* logged;
  } cases[] = {
      {"one wrong type",
       R"({"children": [{"animal": "fox", "name": "Mia", "folder": ""},
          {"animal": "panda", "name": "Ben", "folder": "child2"}], "help": "yes", "dailyLimitMinutes": 20})",
       {"", "child2"},
       {},
       false,
       20,
       "\"help\" does not read"},
      {"empty", "", {"", "child2"}, {}, false, 0, "does not read to the end"},
      {"cut inside the second child",
       std::string(kTwo).substr(0, 110),
       {"", "child2"},
       {},
       false,
       0,
       "child entry 2 does not read"},
      {"cut after the second child",
       std::string(kTwo).substr(0, std::string(kTwo).find("],")),
       {"", "child2"},
       {},
       false,
       0,
       "does not read to the end"},
      {"random bytes", "\x8f\x01{\"x\xff", {"", "child2"}, {}, false, 0, "does not read to the end"},
      {"a folder", "<dir>", {"", "child2"}, {}, false, 0, "cannot be read; set aside"},
      {"a key twice",
       R"({"children": [{"folder": ""}, {"folder": "child2"}], "children": [], "help": true})",
       {"", "child2"},
       {},
       true,
       0,
       "the key \"children\" is given twice; the first is kept"},
      {"five children",
       fiveChildren,
       {"", "child2", "child3", "child4"},
       {"child5"},
       false,
       0,
       "child entry 5 is more than 4 children"},
      {"two children, one folder",
       R"({"children": [{"folder": ""}, {"folder": "child2", "name": "Ben"}, {"folder": "child2", "name": "X"}]})",
       {"", "child2"},
       {},
       false,
       0,
       "child entry 3 names the folder of an earlier child (\"child2\")"},
      {"a folder outside",
       R"({"children": [{"folder": ""}, {"folder": "../../etc"}, {"folder": "child2"}]})",
       {"", "child2"},
       {},
       false,
       0,
       "child entry 2 names the folder \"../../etc\"; left out"},
      {"a huge limit",
       R"({"children": [{"folder": ""}, {"folder": "child2"}], "dailyLimitMinutes": 1e30})",
       {"", "child2"},
       {},
       false,
       60,
       "\"dailyLimitMinutes\" is 1e+30; 60 is used"},
      {"nested 100000 deep",
       std::string(100000, '[') + std::string(100000, ']'),
       {"", "child2"},
       {},
       false,
       0,
       "nested more than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing may carry over between cases: a family.json.corrupt left by the one before could be
    // taken for this one's copy.
    engine_.reset();
    testutil::ResetAppStatics();
    for (const auto& e : fs::directory_iterator(data_.path())) fs::remove_all(e.path());
    WriteProgress("");
    // child3 to child5 are made for the five-children case alone. A folder with progress that no
    // entry names comes back as a child, so in the other cases they would add to the expected
    // family.
    for (int i = 2; i <= 5; ++i) {
      if (c.text == fiveChildren || i == 2) WriteProgress("child" + std::to_string(i));
    }
    // Something inside lets the check below see that the folder was set aside with its contents.
    if (c.text == "<dir>") {
      fs::create_directories(DataFile(Family::kFileName) / "inside");
    } else {
      WriteFamily(c.text);
    }
    Restart();

    EXPECT_EQ(Folders(), c.children);
    EXPECT_EQ(Family::ForgottenFolders(), c.forgotten);
    EXPECT_EQ(Family::HelpOn(), c.help);
    EXPECT_EQ(Family::DailyLimitMinutes(), c.limit);
    EXPECT_TRUE(engine().log().Contains(c.logged)) << c.logged;
    // Where the text never mentions child2, as in the empty file or the cut inside the second
    // child, only its folder on disk can have brought it back, and the log has to say so.
    if (c.children.back() == "child2" && c.text.find("child2") == std::string::npos) {
      EXPECT_TRUE(engine().log().Contains("the folder child2 holds a child that no entry names; it is back"));
    }
    // The file as it was is kept; the one in its place is sound and says what was kept.
    if (c.text == "<dir>") {
      EXPECT_TRUE(fs::is_directory(DataFile("family.json.corrupt/inside")));
    } else {
      EXPECT_EQ(ReadData("family.json.corrupt"), c.text);
    }
    // parse throws on malformed text, so this also proves that the new file is whole JSON. For
    // five children it must hold four entries.
    const auto written = nlohmann::json::parse(ReadData(Family::kFileName));
    EXPECT_EQ(written["children"].size(), c.children.size());

    // Adding a child takes a free number; no one's progress is deleted.
    const int added = Family::AddChild("");
    // With four children there is no room, so the result is not looked at. The progress files are
    // still checked afterwards.
    if (c.children.size() < Family::kMaxChildren) {
      ASSERT_GE(added, 0);
      const std::string folder = Family::Children()[static_cast<size_t>(added)].folder;
      EXPECT_TRUE(std::find(c.forgotten.begin(), c.forgotten.end(), folder) == c.forgotten.end()) << folder;
    }
    for (int i = 2; i <= 5; ++i) {
      const fs::path f = DataFile("child" + std::to_string(i)) / "PlayerHash.txt";
      if (c.text == fiveChildren || i == 2) {
        EXPECT_TRUE(fs::exists(f)) << f;
      }
    }
    EXPECT_TRUE(fs::exists(DataFile("PlayerHash.txt")));
  }
}

// The data folder is not emptied between the two rounds, so the second damage meets the copy left
// by the first.
TEST_F(FamilyDamage, EachDamageKeepsItsOwnCopy) {
  WriteProgress("child2");
  for (const char* bad : {R"({"help": "yes"})", R"({"help": 3})"}) {
    engine_.reset();
    testutil::ResetAppStatics();
    WriteFamily(bad);
    Restart();
    (void)Family::Children();
  }
  // The newest damage has the plain name; the older copy has moved on to ".1".
  EXPECT_EQ(ReadData("family.json.corrupt"), R"({"help": 3})");
  EXPECT_EQ(ReadData("family.json.corrupt.1"), R"({"help": "yes"})");
}

TEST_F(FamilyDamage, ASoundFileIsReadAsItIsAndNotRewritten) {
  WriteProgress("child2");
  WriteFamily(kTwo);
  engine_.reset();
  Restart();
  EXPECT_EQ(Folders(), (std::vector<std::string>{"", "child2"}));
  EXPECT_TRUE(Family::HelpOn());
  EXPECT_EQ(Family::DailyLimitMinutes(), 20);
  // Compared as raw text: the line breaks and spacing of kTwo would hardly survive being written
  // out again from the values read.
  EXPECT_EQ(ReadData(Family::kFileName), kTwo);
  EXPECT_FALSE(fs::exists(DataFile("family.json.corrupt")));
  EXPECT_TRUE(Family::ForgottenFolders().empty());
}

}  // namespace
