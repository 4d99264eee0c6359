// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "content/ContentTestSupport.h"
#include "content/Global.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/World.h"
#include "support/ScreenList.h"

namespace {

// A catalogue of 30 scenes "s0" ... "s29"; scenes 5, 9 and 12 are in "2003",
// the others in "2001".
class GlobalTest : public contenttest::AppStateTest {
 protected:
  // Saves into the engine's content folder, so it has to run before the catalogue is first asked
  // for. With a count below 13 some of the "2003" scenes are missing.
  void WriteCatalogue(int count = 30) {
    IRSceneContainer c;
    // The two scales differ from each other and from the default of 1, so a swapped or unread
    // value shows.
    c.ScXGlobal = 0.75f;
    c.ScYGlobal = 1.25f;
    // The scene list is optional and starts without a value; it has to exist before anything is
    // pushed into it.
    c.maIRScenes.emplace();
    for (int i = 0; i < count; ++i) {
      IRScene s;
      std::string name = std::to_string(i);
      name.insert(0, 1, 's');  // not "s" + …: GCC 12 warns wrongly about that one inlined here
      s.Name = name;
      s.Bundle = (i == 5 || i == 9 || i == 12) ? "2003" : "2001";
      c.maIRScenes->push_back(s);
    }
    c.Save(content_.path() / "scenes.xml");
  }
  // Thirty scenes of one bundle, as a played theme.
  void PlayAllThirty() {
    WriteCatalogue();
    // "*" takes the scenes of every bundle, so an index in the list equals the number in the
    // scene's name.
    Global::SetBundle("*");
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (IRScene* s : Global::m_arrIrScenesInTheBundle) names.push_back(*s->Name);
    return names;
  }
};

TEST_F(GlobalTest, StartUpRegistersTheBundlesTheCatalogueComesWhenAskedFor) {
  WriteCatalogue();
  Global::Init();
  // The second call must change nothing: bundles registered twice would fail the size check below.
  Global::Init();
  // The table's bundles, in its order; the first six keep the ids stored progress uses.
  const auto rows = testutil::ThemeRows();
  // Stops the test on a mismatch, since the loop below indexes m_arrBundles by the table's row
  // count.
  ASSERT_EQ(Global::m_arrBundles.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Global::m_arrBundles[i].m_sID, rows[i].at("bundle").get<std::string>());
  }
  const std::vector<std::string> kept = {"2001", "2002", "2003", "2004", "2005", "2006"};
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Global::m_arrBundles[i].m_sID, kept[i]);
  EXPECT_TRUE(Global::gbWasInitialized);
  EXPECT_FALSE(Global::gbBeingInitialized);
  EXPECT_EQ(Global::fileNameSatistics, data_.path().string() + "/statistics.csv");
  // The catalogue, read when first asked for, brings its scale along.
  ASSERT_NE(Global::SceneContainer(), nullptr);
  EXPECT_EQ(Global::SceneContainer()->maIRScenes->size(), 30u);
  EXPECT_EQ(Global::ScXGlobal, 0.75f);
  EXPECT_EQ(Global::ScYGlobal, 1.25f);
  EXPECT_EQ(Global::numPuzzlesInSession, 20);
  EXPECT_TRUE(Global::bSoundOn);
}

TEST_F(GlobalTest, SetBundlePicksTheBundlesScenesInDocumentOrder) {
  WriteCatalogue();
  // Starts away from 0 to show that SetBundle itself puts the index back to the first scene.
  Global::m_nCurrentSceneIndex = 7;
  Global::SetBundle("2003");
  EXPECT_EQ(Names(), (std::vector<std::string>{"s5", "s9", "s12"}));
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 0);
  Global::SetBundle("*");
  EXPECT_EQ(Names().size(), 30u);
  EXPECT_EQ(Names().front(), "s0");
  Global::SetBundle("2004");
  EXPECT_TRUE(Names().empty());
  Global::SetBundle("2003 ");  // exact comparison
  EXPECT_TRUE(Names().empty());
}

TEST_F(GlobalTest, SetCurrentSceneIndexResumesWhereTheBundleWasLeft) {
  PlayAllThirty();
  // The list has 30 scenes, so valid indexes are 0 to 29. Stored 28 gives next 29, which exists;
  // stored 29 gives next 30, which does not, so "defined" is false. A stored value outside 0 to
  // 29, such as 30 or -3, starts again at 0 with next 1.
  const struct {
    std::optional<int> stored;
    int current, next;
    bool defined;
  } cases[] = {
      {std::nullopt, 0, 1, true},
      {5, 5, 6, true},
      {28, 28, 29, true},
      // Only the last puzzle left: it is the one to play. Past the end: the theme again.
      {29, 29, 30, false},
      {30, 0, 1, true},
      {40, 0, 1, true},
      {-3, 0, 1, true},
  };
  // The current bundle index is part of the settings key: 4 reads "LastPuzzleSolvedInTheme4".
  Global::m_nCurrentBundleIndex = 4;
  for (const auto& c : cases) {
    // Clears the position left by the previous case; without this the next case without a stored
    // value would find an old one.
    engine().settings().DeleteAll();
    if (c.stored) engine().settings().SetInt("LastPuzzleSolvedInTheme4", *c.stored);
    engine().settings().SetInt("LastPuzzleSolvedInTheme3", 17);  // another bundle's position
    Global::SetCurrentSceneIndex();
    // -99 labels the case without a stored value in failure messages; no case stores that number.
    EXPECT_EQ(Global::m_nCurrentSceneIndex, c.current) << c.stored.value_or(-99);
    EXPECT_EQ(Global::m_nNextSceneIndex, c.next) << c.stored.value_or(-99);
    EXPECT_EQ(Global::bNextSceneIsDefined, c.defined) << c.stored.value_or(-99);
  }
}

TEST_F(GlobalTest, AssigningTheNextSceneWritesTheDiagnosticLine) {
  PlayAllThirty();
  Global::m_nCurrentSceneIndex = 28;
  Global::assignNextSceneToPrepare();
  // The text is matched exactly, including the two spaces before m_nNextSceneIndex.
  EXPECT_TRUE(
      engine().log().Contains("bNextSceneIsDefined=True; m_nCurrentSceneIndex=28;  m_nNextSceneIndex=29; "
                              "m_arrIrScenesInTheBundle.Count=30"));
  Global::m_nCurrentSceneIndex = 29;
  Global::assignNextSceneToPrepare();
  EXPECT_TRUE(
      engine().log().Contains("bNextSceneIsDefined=False; m_nCurrentSceneIndex=29;  m_nNextSceneIndex=30; "
                              "m_arrIrScenesInTheBundle.Count=30"));
}

TEST_F(GlobalTest, MovingOnPastTheLastSceneGoesHome) {
  PlayAllThirty();
  // Gives the move home a registered screen to go to; its builder is empty because only the
  // pending name is checked.
  engine().world().RegisterScreen("KIPO_Home", [](engine::World&) {});
  Global::m_nCurrentSceneIndex = 28;
  // From 28 this lands on 29, the last scene, and no screen change is asked for. The next call
  // goes to 30, one past the list, and that is what requests the home screen.
  Global::movetoNextScene();
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 29);
  EXPECT_EQ(Global::m_nNextSceneIndex, 30);
  EXPECT_FALSE(Global::bNextSceneIsDefined);
  EXPECT_EQ(engine().world().PendingScreen(), "");
  Global::movetoNextScene();
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 30);
  EXPECT_EQ(engine().world().PendingScreen(), "KIPO_Home");
  EXPECT_EQ(Global::GetIRSceneByIndex(30), nullptr);
}

TEST_F(GlobalTest, MovingBackWrapsAndLeavesTheNextSceneAlone) {
  PlayAllThirty();
  Global::m_nCurrentSceneIndex = 0;
  Global::m_nNextSceneIndex = 1;
  // Going back from 0 wraps to 29, the last of the 30 scenes. The next index stays at 1, so it no
  // longer follows from the current one until it is assigned again.
  Global::movetoPrevScene();
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 29);
  EXPECT_EQ(Global::m_nNextSceneIndex, 1);
  Global::movetoPrevScene();
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 28);
}

TEST_F(GlobalTest, OnlyTheLastSceneMarksTheBundleCompleted) {
  PlayAllThirty();
  // The key counts bundles from one: bundle index 2 is stored as "nBundleIndex3". Asking about
  // scene 28 of 0 to 29 must leave no key behind.
  EXPECT_FALSE(Global::isThisTheVerylastScene(2, 28));
  EXPECT_FALSE(engine().settings().HasKey("nBundleIndex3"));
  EXPECT_TRUE(Global::isThisTheVerylastScene(2, 29));
  EXPECT_EQ(engine().settings().GetInt("nBundleIndex3"), 1);
  // Written to disk at once.
  const std::string saved = ReadData("settings.json");
  EXPECT_NE(saved.find("\"nBundleIndex3\""), std::string::npos) << saved;
}

TEST_F(GlobalTest, ScenesOutsideTheListAreNone) {
  PlayAllThirty();
  EXPECT_EQ(Global::GetIRSceneByIndex(-1), nullptr);
  EXPECT_EQ(Global::GetIRSceneByIndex(30), nullptr);
  // The next line dereferences this pointer, so a null has to end the test here.
  ASSERT_NE(Global::GetIRSceneByIndex(29), nullptr);
  EXPECT_EQ(*Global::GetIRSceneByIndex(29)->Name, "s29");
}

TEST_F(GlobalTest, AMissingOrBrokenCatalogueGivesNoPuzzles) {
  const struct {
    const char* text;  // nullptr: no catalogue at all
    const char* logged;
  } cases[] = {
      {nullptr, "Global: the scene catalogue \"scenes\" is missing, no puzzles"},
      {"<IRSceneCollection><IRScenes>", "Global: the scene catalogue cannot be read, no puzzles: not well-formed"},
      {"<IRSceneCollection scxglobal='x'/>", "\"scxglobal\""},
  };
  for (const auto& c : cases) {
    // Each case needs fresh statics and a new engine, or a result kept from the previous case
    // could answer for this one.
    Restart();
    // Takes away the previous case's file. When there is none, remove() just returns false.
    std::filesystem::remove(content_.path() / "scenes.xml");
    if (c.text) {
      ASSERT_TRUE(engine::WriteFileAtomically(content_.path() / "scenes.xml", c.text));
    }
    Global::SetBundle("*");
    EXPECT_TRUE(engine().log().Contains(c.logged)) << c.logged;
    EXPECT_TRUE(Global::m_arrIrScenesInTheBundle.empty());
    EXPECT_EQ(Global::SceneContainer(), nullptr);
    EXPECT_EQ(Global::ScXGlobal, 1.0f);
    Global::SetCurrentSceneIndex();
    EXPECT_FALSE(Global::bNextSceneIsDefined);
    EXPECT_EQ(Global::GetIRSceneByIndex(0), nullptr);
    // The bundles come from the theme table, not from the catalogue, so they are registered even
    // when no scene can be read.
    EXPECT_EQ(Global::m_arrBundles.size(), testutil::ThemeRows().size());
  }
}

}  // namespace
