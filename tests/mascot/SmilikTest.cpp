// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "MascotFixture.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "mascot/SmilikEvents.h"
#include "mascot/VirtualScreen.h"

using mascot_test::MascotTest;

namespace {
constexpr float kDt = 0.25f;  // exact in binary, so the 5 s marks land on frames
}

TEST_F(MascotTest, IdlePlaysEveryFiveSecondsAfterInitAndAfterEachStatus) {
  Smilik smilik;
  smilik.Init(180, 180);
  auto* rec = Recorder(smilik);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(smilik.m_animator, nullptr);

  Step(kDt, 48);  // 12 s without an event
  EXPECT_EQ(rec->Times(Smilik::PUZZLE_IDLE), (std::vector<float>{5.0f, 10.0f}));

  // 13 s: a correct drop, 3 s after the last idle; the next idle waits a full period.
  Step(kDt, 4);
  smilik.OnStatus(Smilik::PUZZLE_CORRECT_ANSWER);
  Step(kDt, 24);  // to 19 s
  EXPECT_EQ(rec->Times(Smilik::PUZZLE_IDLE), (std::vector<float>{5.0f, 10.0f, 18.0f}));
  EXPECT_EQ(rec->Times(Smilik::PUZZLE_CORRECT_ANSWER), (std::vector<float>{13.0f}));

  // Play leaves the idle clock alone; a stopped timer plays nothing.
  smilik.Play(Smilik::PUZZLE_THINKING);
  Step(kDt, 16);  // to 23 s
  EXPECT_EQ(rec->Times(Smilik::PUZZLE_IDLE).back(), 23.0f);
  smilik.m_timerActive = false;
  Step(kDt, 40);
  EXPECT_EQ(rec->Times(Smilik::PUZZLE_IDLE).size(), 4u);
}

TEST_F(MascotTest, TapsPlayWhileEnabledAndLeaveTheIdleScheduleAlone) {
  Smilik smilik;
  smilik.Init(180, 180);
  auto* rec = Recorder(smilik);
  auto* events = smilik.m_goSmilik->GetComponent<SmilikEvents>();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->m_smilik, &smilik);

  Step(kDt, 8);  // 2 s
  events->OnPointerDown({});
  Step(kDt, 4);  // 3 s
  events->OnPointerDown({});
  events->OnPointerDrag({});
  events->OnPointerUp({});
  EXPECT_EQ(rec->Times(Smilik::SMILIK_TAPPED), (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(engine().log().Count("SMILIK_TAPPED"), 2u);

  // The puzzle screen's open menu switches taps off; statuses go on.
  smilik.EnableSmilik(false);
  events->OnPointerDown({});
  smilik.OnStatus(Smilik::PUZZLE_WRONG_ANSWER);
  EXPECT_EQ(rec->States(Smilik::SMILIK_TAPPED).size(), 2u);
  EXPECT_EQ(rec->States(Smilik::PUZZLE_WRONG_ANSWER).size(), 1u);
  EXPECT_EQ(engine().log().Count("SMILIK_TAPPED"), 2u);
  // Taps did not move the first idle from 5 s (the wrong drop at 3 s did, to 8 s).
  Step(kDt, 20);
  EXPECT_EQ(rec->Times(Smilik::PUZZLE_IDLE), (std::vector<float>{8.0f}));
}

TEST_F(MascotTest, InitPlacesTheCharacterAtTheVirtualScreenPointInFrontOfThePictures) {
  Smilik smilik;
  EXPECT_EQ(smilik.m_goSmilik, nullptr);  // construction makes no object
  EXPECT_TRUE(smilik.bSmilikEnabled);
  EXPECT_EQ(smilik.m_fPeriodIdle, 5.0f);
  smilik.Init(180, 180);
  ASSERT_NE(smilik.m_goSmilik, nullptr);
  // Camera of size 5 at 4:3 shows 13.333 x 10 world units centred on the origin.
  const glm::vec3 p = smilik.m_goSmilik->Position();
  EXPECT_NEAR(p.x, -20.0f / 3.0f + 180.0f / 2048.0f * 40.0f / 3.0f, 1e-4);
  EXPECT_NEAR(p.y, 5.0f - 180.0f / 1536.0f * 10.0f, 1e-4);
  EXPECT_EQ(p.z, -5.0f);

  smilik.MoveTo(1024.0f, 768.0f);
  EXPECT_NEAR(smilik.m_goSmilik->Position().x, 0.0f, 1e-4);
  EXPECT_NEAR(smilik.m_goSmilik->Position().y, 0.0f, 1e-4);
  EXPECT_EQ(smilik.m_goSmilik->Position().z, -5.0f);
}

TEST_F(MascotTest, CharacterOutlivingItsSmilikStopsCallingIt) {
  auto* smilik = new Smilik();
  smilik->Init(100, 100);
  auto* events = smilik->m_goSmilik->GetComponent<SmilikEvents>();
  delete smilik;
  EXPECT_EQ(events->m_smilik, nullptr);
  Step(kDt, 30);  // the per-frame timer must not touch the deleted mascot
  events->OnPointerDown({});

  // And the other way round: a Smilik whose character went with its screen.
  Smilik left;
  left.Init(100, 100);
  world().LoadScreenNow("MascotTest");
  left.MoveTo(10, 10);
  left.OnStatus(Smilik::PUZZLE_IDLE);
  left.DoTimer();
}

// --- sounds --------------------------------------------------------------

class MascotSoundTest : public MascotTest {
 protected:
  void SetUp() override {
    MascotTest::SetUp();
    smilik_.Init(180, 180);
    events_ = smilik_.m_goSmilik->GetComponent<SmilikEvents>();
    ASSERT_NE(events_, nullptr);
    ASSERT_NE(events_->audioClipsmilik_Fabulous, nullptr) << "clips did not load";
    engine().audio().ClearPlayed();
  }
  // The clip names played since the last call, without their folder.
  std::vector<std::string> TakePlayed() {
    std::vector<std::string> out;
    for (auto& p : engine().audio().Played()) {
      out.push_back(p.clip.substr(p.clip.rfind('/') + 1));
    }
    engine().audio().ClearPlayed();
    return out;
  }
  Smilik smilik_;
  SmilikEvents* events_ = nullptr;
};

TEST_F(MascotSoundTest, PraiseRotationGoesThroughTenPhrasesAndPersists) {
  const char* kKey = "smilikSoundTypeCounter";
  EXPECT_FALSE(engine().settings().HasKey(kKey));
  std::vector<std::string> said;
  std::vector<int> stored;
  for (int i = 0; i < 11; ++i) {
    // The three praise operations share one rotation.
    switch (i % 3) {
      case 0:
        events_->PlaySound_Fabulous();
        break;
      case 1:
        events_->PlaySound_Fantastic();
        break;
      default:
        events_->PlaySound_FinishedPuzzle_GoodJob();
        break;
    }
    auto p = TakePlayed();
    ASSERT_EQ(p.size(), 1u);
    said.push_back(p[0]);
    stored.push_back(engine().settings().GetInt(kKey));
  }
  EXPECT_EQ(said, (std::vector<std::string>{
                      "audioClipsmilik_Fabulous", "audioClipsmilik_Fantastic", "audioClipsmilik_GreatJob",
                      "audioClipsmilik_Amazing", "audioClipsmilik_ThatWasFun", "audioClipsmilik_IamProudOfYou",
                      "audioClipsmilik_GoodWork", "audioClipsmilik_outstanding", "audioClipsmilik_Impressive",
                      "audioClipsmilik_NiceWork", "audioClipsmilik_Fabulous"}));
  EXPECT_EQ(stored, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));

  // Written to disk at once: a new run carries on from there.
  Restart();
  EXPECT_EQ(engine().settings().GetInt(kKey), 2);
}

TEST_F(MascotSoundTest, OutOfRangeCounterSaysFabulousAndStepsOn) {
  struct Case {
    int stored, next;
  };
  for (Case c : {Case{0, 1}, Case{15, 1}, Case{-3, -2}, Case{11, 1}}) {
    engine().settings().SetInt("smilikSoundTypeCounter", c.stored);
    EXPECT_EQ(events_->GetAudioClip(), events_->audioClipsmilik_Fabulous) << c.stored;
    EXPECT_EQ(engine().settings().GetInt("smilikSoundTypeCounter"), c.next) << c.stored;
  }
}

TEST_F(MascotSoundTest, EachOperationPlaysItsClipAndNothingWithSoundOff) {
  struct Case {
    void (SmilikEvents::*op)();
    const char* clip;
  };
  const Case cases[] = {
      {&SmilikEvents::PlaySound_Correct, "audioClipsmilikCorrectAnswer"},
      {&SmilikEvents::PlaySound_Incorrect, "audioClipsmilikWrongAnswer"},
      {&SmilikEvents::PlaySound_OnTap, "audioClipsmilik_OnTap"},
      {&SmilikEvents::PlaySound_FinishedPuzzle, "audioClipsmilik_uhaa"},
      {&SmilikEvents::PlaySound_FinishedPuzzle_DancingHands, "audioClipsmilik_DancingHands"},
      {&SmilikEvents::PlaySound_FinishedPuzzle_Clapping, "audioClipsmilik_Clapping"},
      {&SmilikEvents::PlaySound_Amazing, "audioClipsmilik_Amazing"},
  };
  for (const Case& c : cases) {
    (events_->*c.op)();
    EXPECT_EQ(TakePlayed(), std::vector<std::string>{c.clip});
  }
  // Animation events reach the same operations by name.
  EXPECT_TRUE(events_->Call("PlaySound_Amazing"));
  EXPECT_EQ(TakePlayed(), std::vector<std::string>{"audioClipsmilik_Amazing"});

  engine().settings().SetInt("smilikSoundTypeCounter", 4);
  Global::bSoundOn = false;
  for (const Case& c : cases) (events_->*c.op)();
  events_->PlaySound_Fabulous();
  events_->PlaySound_Fantastic();
  events_->PlaySound_FinishedPuzzle_GoodJob();
  EXPECT_TRUE(TakePlayed().empty());
  EXPECT_EQ(engine().settings().GetInt("smilikSoundTypeCounter"), 4);
}

// The home screen's copy stands still (no idle animation) but answers a tap
// as the puzzle screen's mascot does.
TEST_F(MascotTest, SmilikScriptPutsAStillCopyBesideTheTemplatePosition) {
  auto* holder = world().CreateObject("Holder");
  auto* script = holder->AddComponent<SmilikScript>();
  Step(kDt);
  ASSERT_NE(script->copy, nullptr);
  EXPECT_NE(script->animator, nullptr);
  EXPECT_EQ(script->copy->Position(), glm::vec3(7.0f, -4.0f, -7.5f));
  auto* events = script->copy->GetComponent<SmilikEvents>();
  ASSERT_NE(events, nullptr);
  Step(kDt, 40);
  auto* states = script->copy->GetComponent<mascot_test::StateRecorder>();
  EXPECT_TRUE(states->Times(Smilik::PUZZLE_IDLE).empty());
  events->OnPointerDown({});
  Step(kDt);
  EXPECT_TRUE(engine().log().Contains("SMILIK_TAPPED"));
  EXPECT_FALSE(states->Times(Smilik::SMILIK_TAPPED).empty());
}
