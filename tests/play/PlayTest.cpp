// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>

#include "engine/Areas.h"
#include "engine/Renderer.h"
#include "play/PlayFixture.h"
#include "play/StarBar.h"

namespace playtest {
namespace {

TEST(Clicker, RemovesTheHandlerNamingTheSameReceiverAndMethod) {
  Clicker::Event<Clicker::OnStatus> ev;
  std::vector<std::string> got;
  int a = 0, b = 0;
  // The three handlers share a receiver or a name in pairs. Removing (a, "One") must leave a2 and
  // b1, which shows that neither half of the key is enough alone.
  ev.Add(&a, "One", [&](const std::string& s) { got.push_back("a1:" + s); });
  ev.Add(&a, "Two", [&](const std::string& s) { got.push_back("a2:" + s); });
  ev.Add(&b, "One", [&](const std::string& s) { got.push_back("b1:" + s); });
  ev.Remove(&a, "One");
  // Removing a name the receiver never added changes nothing.
  ev.Remove(&b, "Missing");
  ev.Raise(std::string("x"));
  EXPECT_EQ(got, (std::vector<std::string>{"a2:x", "b1:x"}));
  // A handler that unsubscribes itself while the event runs does not upset the others.
  got.clear();
  // It removes itself before it writes "self", so the callable must stay usable until it returns,
  // even though its entry is gone. The first Raise still logs it; the second does not.
  ev.Add(&a, "Self", [&](const std::string&) {
    ev.Remove(&a, "Self");
    got.push_back("self");
  });
  ev.Raise(std::string("y"));
  ev.Raise(std::string("z"));
  EXPECT_EQ(got, (std::vector<std::string>{"a2:y", "b1:y", "self", "a2:z", "b1:z"}));
}

TEST(Transitions, CounterChoosesTheEffectAndTheNextValue) {
  struct Case {
    std::optional<int> stored;
    int effect;
    int written;
  };
  // The next value is the stored one plus 1 below 9, and 1 from 9 upwards. Stored values outside 1
  // to 10 play effect 1, yet are still counted on: -3 writes -2, while 12 writes 1.
  const Case cases[] = {{std::nullopt, 1, 2}, {1, 1, 2}, {4, 4, 5},  {8, 8, 9},  {9, 9, 1},
                        {10, 10, 1},          {0, 1, 1}, {12, 1, 1}, {-3, 1, -2}};
  for (const auto& c : cases) {
    const auto [name, next] = Main::TransitionForCounter(c.stored);
    // The -99 only stands for an unset counter in the failure message.
    EXPECT_EQ(name, "ParticleSystem_Transition" + std::to_string(c.effect)) << c.stored.value_or(-99);
    EXPECT_EQ(next, c.written) << c.stored.value_or(-99);
  }
  // In use the effects run 1 … 9 and start again.
  std::optional<int> stored;
  std::string seq;
  // Each result is fed back as the stored value. Eleven rounds cover the nine effects and two more
  // to show the wrap; effect 10 does not turn up, since 9 leads back to 1.
  for (int i = 0; i < 11; ++i) {
    auto [name, next] = Main::TransitionForCounter(stored);
    seq += name.substr(std::string("ParticleSystem_Transition").size()) + " ";
    stored = next;
  }
  EXPECT_EQ(seq, "1 2 3 4 5 6 7 8 9 1 2 ");
}

TEST(ProgressBar, BounceAndLayoutTable) {
  // The points fit 1 + (1 - t) * |cos(10t)|: 2 at the start, 1 at the end, and at 0.5 it is 1 +
  // 0.5 * 0.2837 = 1.142.
  EXPECT_FLOAT_EQ(StarBar::BounceScale(0.0f), 2.0f);
  EXPECT_NEAR(StarBar::BounceScale(0.5f), 1.0f + 0.5f * std::fabs(std::cos(5.0f)), 1e-6);
  EXPECT_NEAR(StarBar::BounceScale(0.5f), 1.142f, 1e-3);
  EXPECT_FLOAT_EQ(StarBar::BounceScale(1.0f), 1.0f);
  struct Case {
    int n;
    float bar0, bar1, stars0, stars1, capL, capR;
  };
  // In every row the two ends of a pair add up to 1, so the layout is symmetrical. A count of 3
  // has the same numbers as 10, the layout for a count without a row of its own.
  const Case cases[] = {{5, 0.4f, 0.6f, 0.05f, 0.95f, 0.07f, 0.93f},    {7, 0.36f, 0.64f, 0.05f, 0.95f, 0.06f, 0.94f},
                        {10, 0.33f, 0.67f, 0.04f, 0.96f, 0.05f, 0.95f}, {15, 0.26f, 0.74f, 0.03f, 0.97f, 0.04f, 0.96f},
                        {20, 0.2f, 0.8f, 0.02f, 0.98f, 0.025f, 0.975f}, {3, 0.33f, 0.67f, 0.04f, 0.96f, 0.05f, 0.95f}};
  for (const auto& c : cases) {
    const auto l = StarBar::LayoutFor(c.n);
    // Vectors are compared with plain ==, so these floats must match exactly, without the
    // tolerance of EXPECT_FLOAT_EQ.
    EXPECT_EQ(std::vector<float>({l.barFrom, l.barTo, l.starsFrom, l.starsTo, l.capLeft, l.capRight}),
              std::vector<float>({c.bar0, c.bar1, c.stars0, c.stars1, c.capL, c.capR}))
        << c.n;
  }
  EXPECT_FLOAT_EQ(Main::pauseBeforeDimForTransition, 1.4f);
}

class SceneTest : public PlayTest {};

TEST_F(SceneTest, SpritesLieInLayersStepByStepInDescriptionOrder) {
  WriteContent(
      {Scene("D_01", "2001",
             {Sprite("t1", "static", kTree, 100, 100), Sprite("t2", "static", kTree, 500, 100),
              Sprite("p1", "dynamic", kBall, 100, 1100, 1200, 300), Sprite("p2", "dynamic", kSun, 500, 1100, 1500, 300),
              Sprite("p3", "dynamic", kHouse, 900, 1000, 99999, 0)})});
  StartApp();
  EnterTheme(0);
  // Depth is a base for the type (5 background, 2.5 static, -2.5 dynamic) less 0.01 for each
  // position in the scene, counted from 1 across all types. The first piece is fourth, hence -2.5
  // - 0.04.
  const float expected[] = {5 - 0.01f, 2.5f - 0.02f, 2.5f - 0.03f, -2.5f - 0.04f, -2.5f - 0.05f, -2.5f - 0.06f};
  // Five sprites and the background that Scene() adds. It is an ASSERT because the loop indexes
  // all six.
  ASSERT_EQ(Current()->lsIrvsprites.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(Current()->lsIrvsprites[i]->m_pictureObject->LocalPosition().z, expected[i], 1e-5) << i;
  }
  // The full-screen background: 512 x 384 pixels at scale 4 covers the whole view.
  auto* bg = Current()->lsIrvsprites[0]->PictureBehaviour();
  EXPECT_NEAR(bg->m_v2DesiredSizeInWorld.x, 20.48f, 1e-4);
  EXPECT_NEAR(bg->m_v2DesiredSizeInWorld.y, 15.36f, 1e-4);
  // A piece's top-left corner sits on its (X, Y); its target's centre on its place's centre.
  IRVDynamic* ball = Pieces()[0];
  // The corner (100, 1100) plus half of 200 gives (200, 1200); the place (1200, 300) gives (1300,
  // 400) in the same way.
  EXPECT_NEAR(PieceCentre(ball).x, 200.0f, 0.01f);
  EXPECT_NEAR(PieceCentre(ball).y, 1200.0f, 0.01f);
  EXPECT_NEAR(WorldToDesign(ball->m_targetObject->Position()).x, 1300.0f, 0.01f);
  EXPECT_NEAR(WorldToDesign(ball->m_targetObject->Position()).y, 400.0f, 0.01f);
  // The distractor's place lies far outside the view.
  EXPECT_TRUE(Pieces()[2]->m_bNInplaceIsnotPossible);
  EXPECT_FALSE(Pieces()[0]->m_bNInplaceIsnotPossible);
  // The scene after it is built 0.1 s after the first is shown; none here.
  app_->StepSeconds(0.2f);
  EXPECT_EQ(Prepared(), nullptr);
  EXPECT_FALSE(Main::bNextSceneWasPrepared);
}

TEST_F(SceneTest, ThinPicturesGetAWiderGripAndCleanupReleasesOnce) {
  // Pictures of exact sizes, made as screenshots of an empty headless frame.
  for (auto [w, h] : {std::pair{20, 200}, std::pair{30, 30}}) {
    // A screenshot is as large as the app's frame, so the frame size sets the picture size. The
    // names carry the width and, on purpose, a blank.
    engine::TestAppOptions o;
    o.width = w;
    o.height = h;
    engine::TestApp shot(o);
    ASSERT_TRUE(shot.Ok());
    fs::create_directories(content_.path() / "pics");
    ASSERT_TRUE(shot.Screenshot(content_.path() / "pics" / ("thin " + std::to_string(w) + ".png")));
  }
  const Pic thin{"pics/thin 20.png", 20, 200}, square{"pics/thin 30.png", 30, 30};
  WriteContent({Scene("W_01", "2001",
                      {Sprite("thin", "dynamic", thin, 100, 100, 1000, 100),
                       Sprite("sq", "dynamic", square, 400, 100, 1200, 100), Sprite("st", "static", thin, 800, 100)})});
  StartApp();
  EnterTheme(0);
  // Pieces() leaves out the background and the static, so index 0 is the thin picture and 1 the
  // square; the static is index 3 of the whole scene.
  auto pieces = Pieces();
  auto* thinArea = pieces[0]->m_pictureObject->GetComponent<engine::BoxArea>();
  auto* sqArea = pieces[1]->m_pictureObject->GetComponent<engine::BoxArea>();
  ASSERT_NE(thinArea, nullptr);
  ASSERT_NE(sqArea, nullptr);
  // 20 pixels are 0.2 units, so the grip is twice as wide as the picture, while its height stays
  // at 200 pixels. The 30 x 30 picture keeps its own size.
  EXPECT_NEAR(thinArea->Size().x, 0.4f, 1e-6);  // the blank in the file name was fetched as %20
  EXPECT_NEAR(thinArea->Size().y, 2.0f, 1e-6);
  EXPECT_NEAR(sqArea->Size().x, 0.3f, 1e-6);
  EXPECT_NEAR(sqArea->Size().y, 0.3f, 1e-6);
  // Fixed pictures get no area.
  EXPECT_EQ(Current()->lsIrvsprites[3]->m_pictureObject->GetComponent<engine::BoxArea>(), nullptr);

  DynamicImageBehaviour* img = pieces[1]->PictureBehaviour();
  // A second handle, so that the texture can still be asked for its state after img has let go of
  // it.
  engine::TexturePtr tex = img->m_sprite;
  img->Cleanup(false);  // forgets without destroying
  EXPECT_EQ(img->m_sprite, nullptr);
  EXPECT_TRUE(tex->Valid());
  // Given back because the first Cleanup cleared m_sprite, and Cleanup(true) needs a texture to
  // destroy.
  img->m_sprite = tex;
  img->Cleanup(true);
  EXPECT_FALSE(tex->Valid());
  img->Cleanup(true);  // nothing left to do
  EXPECT_EQ(img->m_sprite, nullptr);
}

TEST_F(SceneTest, AMissingPictureLeavesItsPieceInertAndTheSceneOpen) {
  // The second piece names a file that WriteContent does not create. The first is intact, to show
  // that the rest of the scene still plays.
  IRScene sc = Scene("M_01", "2001",
                     {Sprite("ball", "dynamic", kBall, 200, 1100, 1200, 300),
                      Sprite("gone", "dynamic", Pic{"pics/no such picture.png", 10, 10}, 600, 1100, 1500, 300)});
  WriteContent({sc});
  StartApp();
  EnterTheme(0);
  auto pieces = Pieces();
  EXPECT_TRUE(pieces[0]->m_bLoaded);
  EXPECT_FALSE(pieces[1]->m_bLoaded);
  // The behaviour has no link back to its sprite and no target was made, so there is nothing to
  // drop the piece on.
  EXPECT_EQ(pieces[1]->PictureBehaviour()->m_irvSprite, nullptr);
  EXPECT_EQ(pieces[1]->m_targetObject, nullptr);
  bool logged = false;
  for (auto& l : app_->LogLines()) {
    if (l.level == engine::LogLevel::Error && l.text.find("no such picture.png") != std::string::npos) logged = true;
  }
  EXPECT_TRUE(logged);
  // Placing the one loaded piece is answered as correct but does not complete the scene: no onCall
  // arrives, and the status log holds that single entry without a finishing state.
  DropOnPlace(pieces[0]);
  app_->StepSeconds(0.5f);
  EXPECT_TRUE(pieces[0]->m_bInplace);
  EXPECT_TRUE(completedAt_.empty());
  EXPECT_EQ(hubLog_, std::vector<std::string>{Smilik::PUZZLE_CORRECT_ANSWER});
}

TEST_F(SceneTest, ShowingRecordsSceneStartedOnceHomeHasBeenShownAndNeverOverACompletion) {
  WriteContent({OnePiece("S_01"), OnePiece("S_02")});
  StartApp();
  // Set after StartApp and before EnterTheme, because the flag has to be false by the time the
  // first scene is shown.
  Global::bWasLoaded = false;
  EnterTheme(0);
  app_->StepSeconds(0.2f);  // the second scene is built ahead as well
  ASSERT_NE(Prepared(), nullptr);
  EXPECT_EQ(PlayerHash::GetString("S_01"), std::nullopt);
  EXPECT_EQ(PlayerHash::GetString("S_02"), std::nullopt);

  // Once home has been shown: started when shown, not when built out of sight.
  Global::bWasLoaded = true;
  // Built directly, without Main. It waits at x = 1000, far outside a view 20.48 units wide, and
  // Show() moves it to 0 and writes the record.
  IRVScene fresh(Global::GetIRSceneByIndex(1));
  EXPECT_EQ(PlayerHash::GetString("S_02"), std::nullopt);
  EXPECT_NEAR(fresh.m_rootObject->Position().x, 1000.0f, 1e-4);
  fresh.Show();
  EXPECT_NEAR(fresh.m_rootObject->Position().x, 0.0f, 1e-4);
  EXPECT_EQ(PlayerHash::GetString("S_02"), Global::SCENESTATUS_INPROGRESS);

  // A completed scene (any grade) stays completed when it is shown again.
  for (const std::string* done : {&Global::SCENESTATUS_SOLVED, &Global::SCENESTATUS_3STARS}) {
    // The status is written before the scene is built and shown, so Show() meets a finished record
    // and must not replace it with SCENESTATUS_INPROGRESS. Both the plain and a starred grade are
    // tried.
    PlayerHash::SetString("S_01", *done);
    IRVScene again(Global::GetIRSceneByIndex(0));
    again.Show();
    EXPECT_EQ(PlayerHash::GetString("S_01"), *done);
  }
}

}  // namespace
}  // namespace playtest
