// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "content/ContentTestSupport.h"
#include "content/Global.h"
#include "store/PlayerHash.h"

namespace {

using SceneStatusTest = contenttest::AppStateTest;

// Checks that a scene's status text is kept under the scene's name, so two IRScene objects with
// equal names share one entry and the latest write wins. The tests set a status and read it back,
// then use Flush and Restart to show that the text survives through PlayerHash.txt.
IRScene Named(const char* name) {
  IRScene s;
  s.Name = name;
  return s;
}

TEST_F(SceneStatusTest, StatusFollowsTheLatestEventAndPersists) {
  const IRScene a = Named("Space_01");
  const IRScene twin = Named("Space_01");  // the same name in another bundle
  const IRScene b = Named("Space_02");
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(a), "");
  PlayerHash::SetSceneStatusInfo(a, Global::SCENESTATUS_INPROGRESS);
  PlayerHash::SetSceneStatusInfo(a, Global::SCENESTATUS_SOLVED);
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(twin), "Scene Completed");
  PlayerHash::SetSceneStatusInfo(twin, Global::SCENESTATUS_INPROGRESS);
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(a), "Scene Started");
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(b), "");
  PlayerHash::Flush();
  EXPECT_NE(ReadData("PlayerHash.txt").find("Space_01 : Scene Started : System.String"), std::string::npos);
  Restart();
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(a), "Scene Started");
}

TEST_F(SceneStatusTest, UnknownTextsAndNamelessScenes) {
  // Neither value is a status text that the first test sets: the reader hands back stored text as
  // it stands, and the Int32 entry comes back as its digits, "4".
  WriteData("PlayerHash.txt", "old : Scene Done Long Ago : System.String ; num : 4 : System.Int32");
  Restart();
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(Named("old")), "Scene Done Long Ago");
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(Named("num")), "4");
  IRScene nameless;
  PlayerHash::SetSceneStatusInfo(nameless, Global::SCENESTATUS_SOLVED);
  EXPECT_EQ(PlayerHash::GetSceneStatusInfo(nameless), "");
  EXPECT_FALSE(PlayerHash::HasKey(""));
}

}  // namespace
