// SPDX-License-Identifier: GPL-3.0-or-later
// The puzzle screen end to end on the headless app at a fixed 1/60 s step.
#include <fstream>
#include <sstream>

#include "engine/Areas.h"
#include "engine/Camera.h"
#include "engine/FileWriter.h"
#include "engine/ParticleSystem.h"
#include "engine/Platform.h"
#include "engine/SpriteRenderer.h"
#include "engine/UiElements.h"
#include "play/PlayFixture.h"
#include "play/PuzzleAutoplay.h"
#include "play/PuzzleUi.h"
#include "play/ScreenVeil.h"
#include "play/StarBar.h"

namespace playtest {
namespace {

constexpr double kDt = 1.0 / 60.0;

class PuzzlePlay : public PlayTest {
 protected:
  // Steps until the game time has reached t.
  void StepTo(double t) {
    while (Now() < t - 1e-6) app_->Step();
  }
  bool StarOn(int i) { return puzzleui::ImageEnabled(world().FindAny("ImageStar" + std::to_string(i))); }
  bool ShadowOn(int i) { return puzzleui::ImageEnabled(world().FindAny("ImageStarShadow" + std::to_string(i))); }
  float VeilAlpha() {
    auto* o = world().FindAny("GOInBetweenScenes");
    return o && o->GetComponent<ScreenVeil>() ? o->GetComponent<ScreenVeil>()->color.a : -1.0f;
  }
  std::vector<std::string> MascotStateNames() {
    std::vector<std::string> out;
    for (auto& e : MascotStates()) out.push_back(e.state);
    return out;
  }
  double MascotTime(const std::string& state) {
    for (auto& e : MascotStates()) {
      if (e.state == state) return e.time;
    }
    return -1.0;
  }
  std::string ReadFile(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Solves the scene on screen and waits until the next one is shown (or the screen left).
  void SolveAndWaitForNext() {
    const size_t before = completedAt_.size();
    SolveCurrent();
    ASSERT_EQ(completedAt_.size(), before + 1);
    StepTo(completedAt_.back() + Main::pauseBeforeDimForTransition + Main::transitionDur + 0.2);
  }
  // Where a world point is drawn now: output pixels (origin bottom-left),
  // and the design point of the test app's pointer that lands there.
  glm::vec2 Pixels(glm::vec3 w) { return glm::vec2(engine::Camera::Main()->WorldToScreenPoint(w)); }
  glm::vec2 Drawn(glm::vec3 w) { return app_->ToDesign(Pixels(w)); }
  // A picture's rectangle as drawn, in output pixels: min corner and size.
  std::pair<glm::vec2, glm::vec2> DrawnRect(engine::Object* o) {
    auto* r = o->GetComponent<engine::SpriteRenderer>();
    const glm::vec2 a = Pixels(o->TransformPoint(glm::vec3(r->LocalMin(), 0.0f)));
    const glm::vec2 b = Pixels(o->TransformPoint(glm::vec3(r->LocalMin() + r->LocalSize(), 0.0f)));
    return {glm::min(a, b), glm::abs(b - a)};
  }
  glm::vec2 DrawnPieceCentre(IRVDynamic* d) {
    const auto [at, size] = DrawnRect(d->m_pictureObject);
    return app_->ToDesign(at + size * 0.5f);
  }
  glm::vec2 DrawnPlaceCentre(IRVDynamic* d) { return Drawn(d->m_targetObject->Position()); }
  std::vector<IRScene> Bundle(int n, const std::string& prefix = "S_") {
    std::vector<IRScene> out;
    for (int i = 1; i <= n; ++i) out.push_back(OnePiece(prefix + std::to_string(i)));
    return out;
  }
};

TEST_F(PuzzlePlay, DropsRightWrongOnAnotherPlaceAndWithADistractor) {
  WriteContent({Scene(
      "C_01", "2001",
      {Sprite("ball", "dynamic", kBall, 200, 1100, 1200, 300), Sprite("sun", "dynamic", kSun, 600, 1100, 1500, 300),
       Sprite("house", "dynamic", kHouse, 1000, 900, 99999, 0)})});
  StartApp();
  EnterTheme(0);
  auto p = Pieces();
  IRVDynamic *ball = p[0], *sun = p[1], *house = p[2];
  const glm::vec2 ballHome = PieceCentre(ball);
  const glm::vec3 storedScale = ball->m_v3StoredScale;

  // Wrong: glides home with the return sound; the mascot answers at once.
  DropAside(ball);
  const double released = Now();
  EXPECT_EQ(hubLog_, std::vector<std::string>{Smilik::PUZZLE_WRONG_ANSWER});
  app_->Step();
  EXPECT_NEAR(MascotTime(Smilik::PUZZLE_WRONG_ANSWER), released, kDt + 1e-6);
  EXPECT_EQ(Sounds("sounds/return").size(), 1u);
  app_->StepSeconds(0.3f);
  EXPECT_NEAR(PieceCentre(ball).x, ballHome.x, 0.01f);
  EXPECT_NEAR(PieceCentre(ball).y, ballHome.y, 0.01f);
  EXPECT_EQ(ball->m_pictureObject->LocalScale(), storedScale);
  EXPECT_FALSE(ball->m_bInplace);

  // Released over another piece's place: wrong as well.
  app_->Drag(PieceCentre(sun), PlaceCentre(ball));
  app_->StepSeconds(0.3f);
  EXPECT_FALSE(sun->m_bInplace);
  // The distractor always goes back, even from a real place.
  app_->Drag(PieceCentre(house), PlaceCentre(sun));
  app_->StepSeconds(0.3f);
  EXPECT_EQ(Sounds("sounds/return").size(), 3u);

  // Right: drawn exactly into its place on the virtual-screen plane, with the suction sound.
  DropOnPlace(ball);
  EXPECT_EQ(hubLog_.back(), Smilik::PUZZLE_CORRECT_ANSWER);
  app_->StepSeconds(0.3f);
  EXPECT_NEAR(PieceCentre(ball).x, PlaceCentre(ball).x, 0.01f);
  EXPECT_NEAR(PieceCentre(ball).y, PlaceCentre(ball).y, 0.01f);
  EXPECT_NEAR(ball->m_pictureObject->Position().z, 0.0f, 1e-5);
  EXPECT_EQ(Sounds("sounds/suction").size(), 1u);
  EXPECT_EQ(MascotStateNames().back(), Smilik::PUZZLE_CORRECT_ANSWER);
  // A placed piece ignores the pointer: no swelling, no moving.
  const glm::vec2 placed = PieceCentre(ball);
  app_->Press(placed);
  app_->Step();
  EXPECT_EQ(ball->m_pictureObject->LocalScale(), storedScale);
  app_->MoveTo(placed + glm::vec2(200.0f, 200.0f));
  app_->Step();
  app_->Release();
  app_->Step();
  EXPECT_NEAR(PieceCentre(ball).x, placed.x, 0.01f);

  // The last real piece completes the puzzle; the distractor does not hold it up and vanishes.
  EXPECT_TRUE(completedAt_.empty());
  DropOnPlace(sun);
  ASSERT_EQ(completedAt_.size(), 1u);
  EXPECT_EQ(hubLog_, (std::vector<std::string>{Smilik::PUZZLE_WRONG_ANSWER, Smilik::PUZZLE_WRONG_ANSWER,
                                               Smilik::PUZZLE_WRONG_ANSWER, Smilik::PUZZLE_CORRECT_ANSWER,
                                               Smilik::PUZZLE_FINISHED1}));
  EXPECT_EQ(house->m_pictureObject->LocalScale(), glm::vec3(0.0f));
  EXPECT_TRUE(house->m_bInplace);
  EXPECT_EQ(Current()->m_nWrongDrops, 3);
}

TEST_F(PuzzlePlay, APieceDraggedOverItsPlaceAndAwayAgainGlidesBack) {
  WriteContent({OnePiece("E_01")});
  StartApp();
  EnterTheme(0);
  IRVDynamic* ball = Pieces()[0];
  const glm::vec2 home = PieceCentre(ball);
  app_->Press(home);
  app_->Step();
  app_->MoveTo(PlaceCentre(ball));
  app_->StepSeconds(0.1f);
  ASSERT_NE(ball->m_targetBehaviourTriggeredWith, nullptr);  // the overlap with its place was seen
  app_->MoveTo(home + glm::vec2(0.0f, -300.0f));
  app_->StepSeconds(0.1f);
  app_->Release();
  app_->Step();
  EXPECT_FALSE(ball->m_bInplace);
  EXPECT_EQ(hubLog_, std::vector<std::string>{Smilik::PUZZLE_WRONG_ANSWER});
  app_->StepSeconds(0.3f);
  EXPECT_NEAR(PieceCentre(ball).x, home.x, 0.01f);
  EXPECT_NEAR(PieceCentre(ball).y, home.y, 0.01f);
}

// Caught on its way back, a piece stops under the still finger and then
// follows it from where it was caught.
TEST_F(PuzzlePlay, AGrabStopsTheGlideBack) {
  WriteContent({OnePiece("G_01")});
  StartApp();
  EnterTheme(0);
  IRVDynamic* ball = Pieces()[0];
  DropAside(ball);
  app_->StepSeconds(0.1f);
  const glm::vec2 caught = PieceCentre(ball);
  app_->Press(caught);
  app_->StepSeconds(0.3f);
  EXPECT_NEAR(PieceCentre(ball).x, caught.x, 0.5f);
  EXPECT_NEAR(PieceCentre(ball).y, caught.y, 0.5f);
  app_->MoveTo(caught + glm::vec2(150.0f, 40.0f));
  app_->Step(2);
  EXPECT_NEAR(PieceCentre(ball).x, caught.x + 150.0f, 0.5f);
  EXPECT_NEAR(PieceCentre(ball).y, caught.y + 40.0f, 0.5f);
  app_->MoveTo(PlaceCentre(ball));
  app_->Step(2);
  app_->Release();
  app_->Step();
  EXPECT_TRUE(ball->m_bInplace);
}

// On every screen shape the puzzle is fitted whole with its shape kept: each
// picture is drawn with its own proportions, the backdrop covers the whole
// screen, and a piece dragged onto its place as drawn is taken. The shapes
// come one after another in one run, so each is also a resize mid-theme.
TEST_F(PuzzlePlay, PicturesKeepTheirShapeAndDropsWorkOnEveryScreenShape) {
  std::vector<IRScene> scenes;
  for (int i = 1; i <= 6; ++i) {
    scenes.push_back(
        Scene("A_" + std::to_string(i), "2001",
              {Sprite("frame", "static", kTree, 1000, 250), Sprite("tree", "dynamic", kTree, 250, 850, 1400, 300),
               Sprite("sun", "dynamic", kSun, 650, 1000, 1500, 900)}));
  }
  WriteContent(scenes);
  StartApp();
  EnterTheme(0);
  const struct {
    const char* shape;
    int w, h;
  } screens[] = {
      {"16:9", 1600, 900}, {"16:10", 1280, 800}, {"4:3", 1024, 768}, {"3:4", 768, 1024}, {"9:19.5", 400, 867}};
  for (const auto& c : screens) {
    SCOPED_TRACE(c.shape);
    ASSERT_TRUE(app_->Resize(c.w, c.h));
    app_->Step(2);
    IRVScene* scene = Current();
    for (auto& sprite : scene->lsIrvsprites) {
      const auto [at, size] = DrawnRect(sprite->m_pictureObject);
      SCOPED_TRACE(sprite->m_irsprite->Name.value_or(""));
      if (sprite->m_irsprite->Type == "background") {
        // No bars: the backdrop reaches past every edge.
        EXPECT_LE(at.x, 0.5f);
        EXPECT_LE(at.y, 0.5f);
        EXPECT_GE(at.x + size.x, c.w - 0.5f);
        EXPECT_GE(at.y + size.y, c.h - 0.5f);
        continue;
      }
      const auto* tex = sprite->PictureBehaviour()->m_sprite.get();
      const float picture = static_cast<float>(tex->Width()) / static_cast<float>(tex->Height());
      EXPECT_NEAR(size.x / size.y / picture, 1.0f, 0.02f);
      EXPECT_GE(at.x, -0.5f);
      EXPECT_LE(at.x + size.x, c.w + 0.5f);
    }
    for (IRVDynamic* d : Pieces()) {
      app_->Drag(DrawnPieceCentre(d), DrawnPlaceCentre(d));
      app_->Step();
      EXPECT_TRUE(d->m_bInplace) << d->m_irsprite->Name.value_or("");
    }
    ASSERT_FALSE(completedAt_.empty());
    StepTo(completedAt_.back() + Main::pauseBeforeDimForTransition + Main::transitionDur + 0.2);
    ASSERT_NE(Current(), scene);
  }
  EXPECT_EQ(completedAt_.size(), 5u);
}

// The window resized half-way through a drag (wider, then portrait): the held
// piece is drawn under the finger at once, its place and the mascot follow,
// a drop where the place is drawn is taken, and the puzzle built ahead at the
// old size shows its pieces where the new size puts them.
TEST_F(PuzzlePlay, ResizingMidDragKeepsThePieceUnderTheFinger) {
  WriteContent(Bundle(3, "R_"));
  StartApp();
  EnterTheme(0);
  ASSERT_TRUE(app_->StepUntil([&] { return Prepared() && Prepared()->AllPicturesSettled(); }, 120));
  auto mascotInView = [&] {
    const auto outline = main()->m_smilik->m_goSmilik->GetComponentInChildren<engine::Area>()->WorldOutline();
    const glm::vec2 out = engine::Camera::Main()->ScreenSize();
    for (const glm::vec2& q : outline) {
      const glm::vec2 d = Pixels(glm::vec3(q, 0.0f));
      if (d.x < -0.5f || d.x > out.x + 0.5f || d.y < -0.5f || d.y > out.y + 0.5f) return false;
    }
    return true;
  };
  for (glm::ivec2 size : {glm::ivec2(1600, 700), glm::ivec2(600, 1000)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    IRVDynamic* ball = Pieces()[0];
    // Gripped off its middle, so that a grip kept in world units would show.
    const auto [at0, size0] = DrawnRect(ball->m_pictureObject);
    app_->Press(app_->ToDesign(at0 + size0 * glm::vec2(0.25f, 0.75f)));
    app_->Step();
    app_->MoveTo(app_->ToDesign(at0 + size0 * glm::vec2(0.25f, 0.75f)) + glm::vec2(0.0f, -200.0f));
    app_->Step();
    // Which spot of the picture is under the finger, as a fraction of the picture.
    auto spotUnderFinger = [&] {
      const auto [at, drawn] = DrawnRect(ball->m_pictureObject);
      return (app_->input().PointerPosition() - at) / drawn;
    };
    const glm::vec2 held = spotUnderFinger();
    ASSERT_TRUE(app_->Resize(size.x, size.y));
    app_->Step();
    // The same spot under the still finger, in the first frame at the new size.
    EXPECT_NEAR(spotUnderFinger().x, held.x, 0.01f);
    EXPECT_NEAR(spotUnderFinger().y, held.y, 0.01f);
    EXPECT_TRUE(mascotInView());
    app_->MoveTo(DrawnPlaceCentre(ball));
    app_->Step(3);
    app_->Release();
    app_->Step();
    EXPECT_TRUE(ball->m_bInplace);
    app_->StepSeconds(0.3f);
    const glm::vec2 piece = app_->ToScreen(DrawnPieceCentre(ball));
    const glm::vec2 place = app_->ToScreen(DrawnPlaceCentre(ball));
    EXPECT_NEAR(piece.x, place.x, 1.0f);
    EXPECT_NEAR(piece.y, place.y, 1.0f);
    ASSERT_FALSE(completedAt_.empty());
    StepTo(completedAt_.back() + Main::pauseBeforeDimForTransition + Main::transitionDur + 0.2);
    EXPECT_TRUE(app_->LogContains("the displayed visual scene was previously prepared"));
    IRVDynamic* next = Pieces()[0];
    const glm::vec3 home = Main::GetWorldPosFromVirtualScreenXY(next->m_irsprite->X, next->m_irsprite->Y);
    const auto [nextAt, nextSize] = DrawnRect(next->m_pictureObject);
    EXPECT_NEAR(nextAt.x, Pixels(home).x, 1.0f);
    EXPECT_NEAR(nextAt.y + nextSize.y, Pixels(home).y, 1.0f);
  }
  EXPECT_EQ(completedAt_.size(), 2u);
}

TEST_F(PuzzlePlay, TheTimelineAfterACompletion) {
  WriteContent(Bundle(3));
  StartApp();
  Global::bWasLoaded = true;
  EnterTheme(0);
  EXPECT_EQ(engine().log().Count("it was not prepared since this is the 1st secene"), 1u);
  IRVScene* first = Current();
  app_->StepSeconds(0.1f);
  IRVScene* second = Prepared();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Main::bNextSceneWasPrepared);
  EXPECT_NEAR(second->m_rootObject->Position().x, 1000.0f, 1e-3);
  EXPECT_EQ(PlayerHash::GetString("S_1"), Global::SCENESTATUS_INPROGRESS);  // on screen
  EXPECT_FALSE(PlayerHash::HasKey("S_2"));                                  // built ahead, not seen yet
  engine::TexturePtr firstPicture = first->lsIrvsprites[0]->PictureBehaviour()->m_sprite;

  SolveCurrent();
  ASSERT_EQ(completedAt_.size(), 1u);
  const double t0 = completedAt_[0];
  // t = 0: status, freeze, session count, route.
  EXPECT_EQ(PlayerHash::GetString("S_1"), Global::SCENESTATUS_SOLVED);
  EXPECT_EQ(Global::puzzleNumInThisSession, 1);
  EXPECT_EQ(Global::m_nCurrentSceneIndex, 1);
  EXPECT_EQ(Global::m_nNextSceneIndex, 2);

  // t = 0.3: the star and the token sound.
  StepTo(t0 + 0.3 - kDt);
  EXPECT_FALSE(StarOn(1));
  EXPECT_TRUE(ShadowOn(1));
  EXPECT_TRUE(Sounds("sounds/token").empty());
  app_->Step();
  EXPECT_TRUE(StarOn(1));
  EXPECT_FALSE(ShadowOn(1));
  ASSERT_EQ(Sounds("sounds/token").size(), 1u);
  EXPECT_NEAR(Sounds("sounds/token")[0].time, t0 + 0.3, 1e-4);
  engine::Object* star = world().FindAny("ImageStar1");
  app_->Step();
  EXPECT_NEAR(star->LocalScale().x, StarBar::BounceScale(static_cast<float>(kDt)), 1e-4);
  EXPECT_GT(star->LocalScale().x, 1.9f);

  // t = 1.4: celebration, veil, effect with fanfare, resume point.
  StepTo(t0 + 1.4 - kDt);
  EXPECT_TRUE(MascotTime(Smilik::PUZZLE_FINISHED1) < 0);
  EXPECT_FLOAT_EQ(VeilAlpha(), 0.0f);
  app_->Step();
  app_->Step();  // the animator shows the state's first frame on the frame after Play
  EXPECT_NEAR(MascotTime(Smilik::PUZZLE_FINISHED1), t0 + 1.4, kDt + 1e-4);
  EXPECT_FLOAT_EQ(VeilAlpha(), 0.2f);
  engine::Object* effect = world().Find("ParticleSystem_Transition1");
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->GetComponent<engine::ParticleSystem>()->IsPlaying());
  ASSERT_EQ(Sounds("sounds/fanfare").size(), 1u);
  EXPECT_NEAR(Sounds("sounds/fanfare")[0].time, t0 + 1.4, 1e-4);
  EXPECT_EQ(engine().settings().GetInt("LastPuzzleSolvedInTheme0", -1), 1);
  EXPECT_EQ(engine().settings().GetInt("transitionTypeCounter", -1), 2);
  auto home = puzzleui::ImageColor(world().FindAny("ButtonHomeInvisible"));
  ASSERT_TRUE(home.has_value());
  EXPECT_FLOAT_EQ(home->a, 0.1f);
  // The star has settled a hair below its size.
  EXPECT_LT(star->LocalScale().x, 1.0f);
  EXPECT_GT(star->LocalScale().x, 0.98f);

  // t = 7.4: the prepared scene comes in, the old one's pictures are gone.
  StepTo(t0 + 7.4 - kDt);
  EXPECT_EQ(Current(), first);
  app_->Step();
  EXPECT_EQ(Current(), second);
  EXPECT_EQ(PlayerHash::GetString("S_2"), Global::SCENESTATUS_INPROGRESS);
  EXPECT_NEAR(second->m_rootObject->Position().x, 0.0f, 1e-4);
  EXPECT_EQ(engine().log().Count("the displayed visual scene was previously prepared"), 1u);
  EXPECT_FLOAT_EQ(VeilAlpha(), 0.0f);
  EXPECT_FALSE(firstPicture->Valid());
  app_->Step();
  EXPECT_EQ(world().Find("ParticleSystem_Transition1"), nullptr);
  EXPECT_EQ(Prepared(), nullptr);

  // t = 7.5: the puzzle after it is built out of sight.
  StepTo(t0 + 7.5 - kDt);
  EXPECT_EQ(Prepared(), nullptr);
  app_->Step();
  ASSERT_NE(Prepared(), nullptr);
  EXPECT_EQ(*Prepared()->m_irScene->Name, "S_3");
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
}

TEST_F(PuzzlePlay, AFiveSessionEndsInPlaytimeWithTheFifthStar) {
  WriteContent(Bundle(7));
  StartApp();
  Global::numPuzzlesInSession = 5;
  EnterTheme(0);
  // Five places, laid out for five; the rest switched off.
  auto a = puzzleui::AnchorMin(world().FindAny("ImageStar3"));
  auto b = puzzleui::AnchorMax(world().FindAny("ImageStar3"));
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->x, 0.4f, 1e-6);
  EXPECT_NEAR(b->x, 0.6f, 1e-6);
  EXPECT_FLOAT_EQ(world().FindAny("ImageStar3")->GetComponent<engine::UiRect>()->rotation, 30.0f);
  EXPECT_FALSE(ShadowOn(6));
  EXPECT_TRUE(ShadowOn(5));
  for (int i = 0; i < 4; ++i) SolveAndWaitForNext();
  EXPECT_EQ(Global::puzzleNumInThisSession, 4);
  SolveCurrent();
  const double t0 = completedAt_.back();
  EXPECT_EQ(Global::puzzleNumInThisSession, 0);
  StepTo(t0 + 0.3);
  EXPECT_TRUE(StarOn(5));
  StepTo(t0 + 7.4 - kDt);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "Transition_Start-Playtime");
  EXPECT_EQ(engine().settings().GetInt("LastPuzzleSolvedInTheme0", -1), 5);
  engine::WaitForBackgroundWrites();
  EXPECT_NE(ReadFile(app_->DataDir() / "PlayerHash.txt").find("S_5 : Scene Completed"), std::string::npos);
  // The transitions took their turns.
  EXPECT_EQ(engine().settings().GetInt("transitionTypeCounter", -1), 6);
  EXPECT_EQ(MascotStateNames().empty(), true);            // the mascot went with the screen
  EXPECT_EQ(Global::smilikPuzzleFinishedTypeCounter, 2);  // 1,2,3,4,1 and the next is 2
}

TEST_F(PuzzlePlay, TheLastPuzzleOfAThemeLeadsHomeAndMarksTheTheme) {
  WriteContent(Bundle(3));
  StartApp();
  Global::EnsureStarted();
  Global::SetBundle("2001");
  Global::m_nCurrentBundleIndex = 0;
  Global::m_nCurrentSceneIndex = 1;  // from the gallery
  Global::assignNextSceneToPrepare();
  EnterPuzzles();
  SolveAndWaitForNext();
  // The last one came from the prepared copy, and nothing is built after it.
  EXPECT_EQ(*Current()->m_irScene->Name, "S_3");
  EXPECT_EQ(engine().log().Count("the displayed visual scene was previously prepared"), 1u);
  EXPECT_FALSE(Global::bNextSceneIsDefined);
  app_->StepSeconds(0.3f);
  EXPECT_EQ(Prepared(), nullptr);
  EXPECT_FALSE(Main::bNextSceneWasPrepared);

  SolveCurrent();
  const double t0 = completedAt_.back();
  EXPECT_EQ(engine().settings().GetInt("nBundleIndex1", 0), 1);
  StepTo(t0 + 7.4 - kDt);
  EXPECT_EQ(world().CurrentScreen(), "Puzzles");
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
  // Past the end: the next visit plays the theme from its first puzzle.
  EXPECT_EQ(engine().settings().GetInt("LastPuzzleSolvedInTheme0", -1), 3);
  // Left without a cleanup, yet the completion is on disk (once the writer is done).
  engine::WaitForBackgroundWrites();
  EXPECT_NE(ReadFile(app_->DataDir() / "PlayerHash.txt").find("S_3 : Scene Completed"), std::string::npos);
  EXPECT_TRUE(engine().log().Contains("The scene is being destroyed"));
}

TEST_F(PuzzlePlay, TheLastPuzzleThatAlsoEndsTheSessionLeadsToPlaytime) {
  WriteContent(Bundle(2));
  StartApp();
  Global::numPuzzlesInSession = 2;
  EnterTheme(0);
  SolveAndWaitForNext();
  SolveCurrent();
  const double t0 = completedAt_.back();
  StepTo(t0 + 0.3);
  EXPECT_TRUE(StarOn(2));
  StepTo(t0 + 7.4);
  EXPECT_EQ(world().CurrentScreen(), "Transition_Start-Playtime");
  EXPECT_EQ(engine().settings().GetInt("nBundleIndex1", 0), 1);
  EXPECT_EQ(engine().settings().GetInt("LastPuzzleSolvedInTheme0", -1), 2);
  EXPECT_EQ(Global::puzzleNumInThisSession, 0);
  // After the Playtime (its end, or a swipe) comes what follows the theme's end: home.
  ASSERT_TRUE(app_->LoadScreen("Puzzles"));
  app_->Step(2);
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");
  EXPECT_EQ(completedAt_.size(), 2u);
}

// Stored the moment it happens: leaving at once, or the process ending, loses nothing
// and counts nothing twice.
TEST_F(PuzzlePlay, ACompletionIsStoredWhenItHappens) {
  WriteContent(Bundle(3));
  StartApp();
  Global::bWasLoaded = true;
  EnterTheme(0);
  SolveCurrent();
  ASSERT_EQ(completedAt_.size(), 1u);
  app_->Step();
  // Handed to the writer at once: on disk as soon as it is done, before the celebration.
  engine::WaitForBackgroundWrites();
  EXPECT_NE(ReadFile(app_->DataDir() / "PlayerHash.txt").find("S_1 : Scene Completed"), std::string::npos);
  EXPECT_NE(ReadFile(app_->DataDir() / "settings.json").find("\"LastPuzzleSolvedInTheme0\": 1"), std::string::npos)
      << ReadFile(app_->DataDir() / "settings.json");
  EXPECT_NE(ReadFile(app_->DataDir() / "statistics.csv").find(",2001,S_1,"), std::string::npos);

  // Home within the 1.4 s, and back: the next puzzle, the first still completed, counted once.
  ASSERT_TRUE(world().CallHandler("OnButtonMenuPanel_Home"));
  app_->Step();
  EnterTheme(0);
  EXPECT_EQ(*Current()->m_irScene->Name, "S_2");
  EXPECT_EQ(PlayerHash::GetString("S_1"), Global::SCENESTATUS_SOLVED);
  EXPECT_EQ(engine().settings().GetInt("TotalNumberOfSolvedPuzzles", 0), 1);

  // Completed stays completed when the puzzle is played again (from the gallery).
  Global::m_nCurrentSceneIndex = 0;
  Global::assignNextSceneToPrepare();
  EnterPuzzles();
  EXPECT_EQ(*Current()->m_irScene->Name, "S_1");
  app_->StepSeconds(0.2f);
  EXPECT_EQ(PlayerHash::GetString("S_1"), Global::SCENESTATUS_SOLVED);

  // A new run finds it all.
  TearDownHub();
  app_.reset();
  ResetStatics();
  StartApp();
  EnterTheme(0);
  EXPECT_EQ(*Current()->m_irScene->Name, "S_2");
  EXPECT_EQ(PlayerHash::GetString("S_1"), Global::SCENESTATUS_SOLVED);
  std::string stats = ReadFile(app_->DataDir() / "statistics.csv");
  EXPECT_EQ(stats.find(",S_1,"), stats.rfind(",S_1,")) << stats;
}

TEST_F(PuzzlePlay, ResumePointAndStarsSurviveLeavingAndRestarting) {
  WriteContent(Bundle(6));
  StartApp();
  Global::numPuzzlesInSession = 5;
  EnterTheme(0);
  SolveAndWaitForNext();
  SolveAndWaitForNext();
  EXPECT_TRUE(world().CallHandler("OnButtonMenuPanel_Home"));
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");

  EnterTheme(0);
  EXPECT_EQ(*Current()->m_irScene->Name, "S_3");
  EXPECT_TRUE(StarOn(1));
  EXPECT_TRUE(StarOn(2));
  EXPECT_FALSE(StarOn(3));
  EXPECT_FALSE(ShadowOn(2));
  EXPECT_TRUE(ShadowOn(3));

  // A new run of the app resumes at the same puzzle; the session starts afresh.
  TearDownHub();
  app_.reset();
  ResetStatics();
  StartApp();
  EnterTheme(0);
  EXPECT_EQ(*Current()->m_irScene->Name, "S_3");
  EXPECT_FALSE(StarOn(1));
}

TEST_F(PuzzlePlay, SoundOffSilencesEverySound) {
  WriteContent({Scene("Q_01", "2001",
                      {Sprite("ball", "dynamic", kBall, 200, 1100, 1200, 300),
                       Sprite("sun", "dynamic", kSun, 600, 1100, 1500, 300)}),
                OnePiece("Q_02")});
  StartApp();
  EnterTheme(0);
  engine::Object* panel = world().FindAny("PanelMenu");
  ASSERT_NE(panel, nullptr);
  auto face = [&](const char* n) { return puzzleui::ImageEnabled(panel->FindDescendant(n)); };
  EXPECT_FALSE(face("ButtonSoundOff"));
  EXPECT_TRUE(face("ButtonSoundOn"));
  ASSERT_TRUE(world().CallHandler("OnButtonSoundOn"));
  EXPECT_FALSE(Global::bSoundOn);
  EXPECT_TRUE(face("ButtonSoundOff"));
  EXPECT_FALSE(face("ButtonSoundOn"));
  engine().audio().ClearPlayed();

  auto p = Pieces();
  DropAside(p[0]);
  app_->StepSeconds(0.3f);  // back home before the next grab
  DropOnPlace(p[0]);
  SolveAndWaitForNext();
  EXPECT_EQ(completedAt_.size(), 1u);
  EXPECT_TRUE(engine().audio().Played().empty());
  EXPECT_EQ(*Current()->m_irScene->Name, "Q_02");

  ASSERT_TRUE(world().CallHandler("OnButtonSoundOff"));
  EXPECT_TRUE(Global::bSoundOn);
  DropOnPlace(Pieces()[0]);
  EXPECT_EQ(Sounds("sounds/suction").size(), 1u);
}

TEST_F(PuzzlePlay, CompletionsAreCountedRecordedAndFlushed) {
  WriteContent(Bundle(3));
  StartApp();
  Global::bWasLoaded = true;
  EnterTheme(0);
  DropAside(Pieces()[0]);
  app_->StepSeconds(0.3f);
  SolveCurrent();
  EXPECT_EQ(engine().settings().GetInt("TotalNumberOfSolvedPuzzles", 0), 1);
  // Both files are written at the completion (the store by the writer).
  engine::WaitForBackgroundWrites();
  const std::string stats = ReadFile(app_->DataDir() / "statistics.csv");
  EXPECT_NE(stats.find(",2001,S_1,"), std::string::npos);
  EXPECT_EQ(stats.back(), '1');  // one wrong drop
  EXPECT_TRUE(Statistics::sUnflushedStatistics.empty());
  EXPECT_NE(ReadFile(app_->DataDir() / "PlayerHash.txt").find("S_1 : Scene Completed"), std::string::npos);
  StepTo(completedAt_.back() + 7.5);

  // Going to the background and quitting flush the stores too.
  PlayerHash::SetString("probe", "pause");
  world().NotifyApplicationPause(true);
  EXPECT_NE(ReadFile(app_->DataDir() / "PlayerHash.txt").find("probe : pause"), std::string::npos);
  PlayerHash::SetString("probe", "quit");
  engine().RunShutdownHooks();
  EXPECT_NE(ReadFile(app_->DataDir() / "PlayerHash.txt").find("probe : quit"), std::string::npos);
}

TEST_F(PuzzlePlay, TheMenuOpensAndClosesItself) {
  WriteContent(Bundle(2));
  StartApp();
  EnterTheme(0);
  auto drawn = [&](const char* n) { return world().FindAny(n)->GetComponent<engine::UiCanvas>()->Drawn(); };
  EXPECT_FALSE(drawn("CanvasMenuPanel"));
  ASSERT_TRUE(world().CallHandler("OnButtonHomeInvisible"));
  EXPECT_TRUE(drawn("CanvasMenuPanel"));
  EXPECT_FALSE(drawn("CanvasHomeButtonInvisible"));
  EXPECT_FALSE(main()->m_smilik->bSmilikEnabled);
  app_->StepSeconds(3.0f - static_cast<float>(kDt));
  EXPECT_TRUE(drawn("CanvasMenuPanel"));
  app_->Step();
  EXPECT_FALSE(drawn("CanvasMenuPanel"));
  EXPECT_TRUE(drawn("CanvasHomeButtonInvisible"));
  EXPECT_TRUE(main()->m_smilik->bSmilikEnabled);

  ASSERT_TRUE(world().CallHandler("OnSliderOpenMenuPanel", 0.5f));
  EXPECT_FALSE(drawn("CanvasMenuPanel"));
  ASSERT_TRUE(world().CallHandler("OnSliderOpenMenuPanel", 0.05f));
  EXPECT_TRUE(drawn("CanvasMenuPanel"));
  EXPECT_FALSE(drawn("CanvasSliderPanel"));
  app_->StepSeconds(3.1f);
  EXPECT_FALSE(drawn("CanvasMenuPanel"));

  ASSERT_TRUE(world().CallHandler("OnButtonMenuPanel_Back"));
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "Gallery");
}

TEST_F(PuzzlePlay, AutoplaySolvesThroughThePointerAndSavesAPictureEachTime) {
  WriteContent({Scene("A_01", "2001",
                      {Sprite("ball", "dynamic", kBall, 200, 1100, 1200, 300),
                       Sprite("sun", "dynamic", kSun, 600, 1100, 1500, 300),
                       Sprite("house", "dynamic", kHouse, 1000, 900, 99999, 0)}),
                OnePiece("A_02"), OnePiece("A_03")});
  StartApp();
  Global::bWasLoaded = true;
  EnterTheme(0);
  const fs::path shots = data_.path() / "shots";
  PuzzleAutoplay autoplay(engine(), 2, shots);
  const bool done = app_->StepUntil(
      [&] {
        app_->app().Draw(false);  // the pictures are of drawn frames
        return engine().platform().QuitRequested();
      },
      60 * 40);
  ASSERT_TRUE(done);
  EXPECT_EQ(autoplay.Completed(), 2);
  EXPECT_EQ(completedAt_.size(), 2u);
  ASSERT_EQ(autoplay.Screenshots().size(), 2u);
  for (const auto& f : autoplay.Screenshots()) EXPECT_GT(fs::file_size(f), 1000u) << f;
  EXPECT_EQ(autoplay.Screenshots()[1].filename(), "puzzle-02.png");
  EXPECT_EQ(PlayerHash::GetString("A_01"), Global::SCENESTATUS_SOLVED);
  EXPECT_EQ(PlayerHash::GetString("A_02"), Global::SCENESTATUS_SOLVED);
  EXPECT_EQ(engine().settings().GetInt("LastPuzzleSolvedInTheme0", -1), 2);
  // The second picture shows the second star: its place is bright, no longer the grey shadow.
  EXPECT_TRUE(StarOn(2));
}

}  // namespace
}  // namespace playtest
