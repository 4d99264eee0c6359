// SPDX-License-Identifier: GPL-3.0-or-later
#include <set>

#include "HomeFixture.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "mascot/Smilik.h"
#include "mascot/VirtualScreen.h"
#include "play/Main.h"

using hometest::HomeTest;

namespace {

// Drives the headless app from the home screen into the first theme and checks the mascot there:
// where it stands, how often its idle plays and how it answers a tap. Both tests enter through
// EnterPuzzles, whose pointer they check for null before use. Time moves only when a test steps
// the app, so idle periods are measured in steps, and sounds are counted from the audio's list of
// played clips.
class MascotInPuzzlesTest : public HomeTest {
 protected:
  // Into the first theme from the home screen, as a child would.
  Smilik* EnterPuzzles() {
    // With ten uses stored the home screen shows no rate panel.
    settings().SetInt("NumberOfUses", 10);
    StartHome();
    Tap("ButtonTheme1");
    EXPECT_EQ(world().CurrentScreen(), "Puzzles");
    app_->Step(2);
    engine::Object* o = Find("Puzzles");
    Main* main = o ? o->GetComponent<Main>() : nullptr;
    return main ? main->m_smilik.get() : nullptr;
  }
  size_t Played(const std::string& clip) {
    size_t n = 0;
    // Each match adds 1. The name may stand anywhere in the clip, so a shared prefix counts a
    // whole group.
    for (auto& p : app_->engine().audio().Played()) n += p.clip.find(clip) != std::string::npos;
    return n;
  }
};

}  // namespace

TEST_F(MascotInPuzzlesTest, IdleComesEveryFiveSecondsWhileNothingHappens) {
  Smilik* smilik = EnterPuzzles();
  ASSERT_NE(smilik, nullptr);
  ASSERT_NE(smilik->m_goSmilik, nullptr);
  ASSERT_NE(smilik->m_animator, nullptr);
  EXPECT_TRUE(smilik->m_animator->HasState(Smilik::PUZZLE_IDLE));

  // Stood at the scene's mascot point, in front of the pictures.
  const IRScene* scene = Global::GetIRSceneByIndex(Global::m_nCurrentSceneIndex);
  ASSERT_NE(scene, nullptr);
  const glm::vec3 want = Main::GetWorldPosFromVirtualScreenXY(scene->SmX, scene->SmY);
  // Both conversions must agree in x and y; depth is left out here.
  EXPECT_NEAR(glm::distance(glm::vec2(want), glm::vec2(VirtualScreen::ToWorld(scene->SmX, scene->SmY))), 0.0f, 1e-4f);
  const glm::vec3 at = smilik->m_goSmilik->Position();
  EXPECT_NEAR(at.x, want.x, 1e-3);
  EXPECT_NEAR(at.y, want.y, 1e-3);
  EXPECT_EQ(at.z, -5.0f);

  // Each idle restarts the period: the start times step by five seconds.
  std::vector<float> starts{smilik->m_fStartTime};
  // Twelve seconds at 60 steps a second: restarts near 5 and 10 join the initial start, making
  // three entries, and the one near 15 is out of reach.
  for (int i = 0; i < 12 * 60; ++i) {
    app_->Step();
    if (smilik->m_fStartTime != starts.back()) {
      starts.push_back(smilik->m_fStartTime);
      EXPECT_EQ(smilik->m_animator->CurrentState(), Smilik::PUZZLE_IDLE);
      EXPECT_EQ(smilik->m_animator->CurrentFrame(), 0);
    }
  }
  ASSERT_EQ(starts.size(), 3u);
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], 5.0f - 1e-4f);
    // A restart can only fall on a step, so it may come up to one frame late: about 5.017 seconds,
    // plus rounding.
    EXPECT_LE(starts[i] - starts[i - 1], 5.0f + 1.0f / 60.0f + 1e-3f);
  }
}

TEST_F(MascotInPuzzlesTest, TapOnTheCharacterPlaysTappedWithItsSoundAndKeepsTheSchedule) {
  Smilik* smilik = EnterPuzzles();
  ASSERT_NE(smilik, nullptr);
  app_->StepSeconds(1.0f);
  const float start = smilik->m_fStartTime;
  app_->engine().audio().ClearPlayed();

  ASSERT_TRUE(app_->TapOn(smilik->m_goSmilik->Name()));
  EXPECT_TRUE(app_->LogContains("SMILIK_TAPPED"));
  EXPECT_EQ(smilik->m_animator->CurrentState(), Smilik::SMILIK_TAPPED);
  EXPECT_EQ(Played("smilik_tap"), 1u);
  // An unchanged start time shows that the tap did not postpone the next idle.
  EXPECT_EQ(smilik->m_fStartTime, start);

  // Sound off: the mascot still reacts, silently.
  Global::bSoundOn = false;
  app_->StepSeconds(1.0f);
  app_->engine().audio().ClearPlayed();
  ASSERT_TRUE(app_->TapOn(smilik->m_goSmilik->Name()));
  // The log is not cleared between taps, so 2 means the first tap plus this one.
  EXPECT_EQ(app_->engine().log().Count("SMILIK_TAPPED"), 2u);
  EXPECT_EQ(Played("smilik_"), 0u);

  // Beside the character the tap is not the mascot's.
  const glm::vec2 beside = *app_->Locate(smilik->m_goSmilik->Name()) + glm::vec2(400.0f, 0.0f);
  app_->Tap(beside);
  EXPECT_EQ(app_->engine().log().Count("SMILIK_TAPPED"), 2u);
}
