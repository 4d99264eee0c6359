// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaytimeFixture.h"
#include "engine/Physics.h"
#include "playtime/CSBurst.h"
#include "playtime/CSTouch.h"

namespace pttest {
namespace {

// The tests here send taps, finger touches and mouse drags into a small scene, then read the
// outcome from the world, the log and the list of played sounds. This helper builds the scene's
// object list: a camera, an object carrying CSTouch, then whatever the test adds. LoadObjects
// loads that list, and a Step runs before input is sent. Touches queued between two steps reach
// the game in the same frame, which the tests on several fingers and on the quick tap rely on.
// DesignOf turns a world position into design coordinates, while ToDesign does so for output
// pixels.
nlohmann::json Screen(std::initializer_list<nlohmann::json> more) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back(PlaytimeTest::PlaytimeCamera());
  objects.push_back(nlohmann::json::parse(R"({"name": "Touch", "components": [{"type": "CSTouch"}]})"));
  for (const auto& o : more) objects.push_back(o);
  return objects;
}

// The leading comma matters: this is a fragment to go after another entry in a JSON component
// list, and it would not parse alone.
const char* const kBurst =
    R"(, {"type": "CSBurst", "burstPrefab": "PlaytimeBurstPop", "burstSound": ["sounds/burst1"],
          "specialEffectPrefab": "PlaytimeReveal_Space1", "specialEffectSpan": 2})";

TEST_F(PlaytimeTest, TapBurstsOnlyTheNearestBurstableUnderThePointerWithItsEffectsAndSound) {
  // Both sound settings run through the whole test, since the burst and its effects must happen
  // either way and just the clip depends on the flag.
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound);
    Start();
    // Set after Start and before the load, so the scene comes up with the setting already in
    // place.
    Global::bSoundOn = sound;
    // Behind lies 12 units deeper and slightly to the side, so that the pointer aimed at Near is
    // over both and depth has to decide.
    LoadObjects("TapPlaytime", Screen({Bubble("Near", {4, 3, 0}, kBurst), Bubble("Behind", {4.5f, 3.3f, 12}, kBurst)}));
    app_->Step();
    // Drops what loading may have played, so the check on the clip sees just the tap.
    engine().audio().ClearPlayed();
    app_->Tap(DesignOf({4, 3, 0}));
    EXPECT_TRUE(app_->LogContains("~~~"));
    EXPECT_TRUE(app_->LogContains(" You just hit Near"));
    EXPECT_EQ(world().Find("Near"), nullptr);
    EXPECT_NE(world().Find("Behind"), nullptr);
    engine::Object* pop = world().Find("PlaytimeBurstPop");
    engine::Object* reveal = world().Find("PlaytimeReveal_Space1");
    ASSERT_NE(pop, nullptr);
    ASSERT_NE(reveal, nullptr);
    // The effect appears at the bubble's own position, not at the point of its surface that the
    // pointer hit.
    EXPECT_EQ(pop->Position(), glm::vec3(4, 3, 0));
    EXPECT_EQ(Played("sounds/burst1"), sound);
    // The second effect goes after its span, the burst effect after 55 s.
    app_->StepSeconds(2.1f);
    EXPECT_EQ(world().Find("PlaytimeReveal_Space1"), nullptr);
    EXPECT_NE(world().Find("PlaytimeBurstPop"), nullptr);
    // Time adds up to 2.1 + 53.0 = 55.1 s since the tap, just past the burst effect's life.
    app_->StepSeconds(53.0f);
    EXPECT_EQ(world().Find("PlaytimeBurstPop"), nullptr);
  }
}

TEST_F(PlaytimeTest, TapOnNothingOrOnScenerySpendsOnlyTheLogLine) {
  // Rock has a collider and a CSBurst but no tag, which shows that the component alone does not
  // make an object burst.
  LoadObjects("MissPlaytime", Screen({nlohmann::json::parse(R"({"name": "Rock", "position": [-5, 0, 0],
      "components": [{"type": "BoxCollider", "size": [3, 3, 3]}, {"type": "CSBurst"}]})")}));
  app_->Step();
  app_->Tap(DesignOf({8, -8, 0}));
  EXPECT_TRUE(app_->LogContains("~~~"));
  // This has to be checked before the second tap, which writes that very text to the log.
  EXPECT_FALSE(app_->LogContains("You just hit"));
  app_->Tap(DesignOf({-5, 0, 0}));
  EXPECT_TRUE(app_->LogContains(" You just hit Rock"));
  EXPECT_NE(world().Find("Rock"), nullptr);  // not tagged Burstable
}

// The same push whatever the frame rate: a tablet at 10 frames a second
// blows no harder than one at 60.
TEST_F(PlaytimeTest, BlowerPushesEachBurstableAwayInProportionToItsDistance) {
  for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 10.0f}) {
    SCOPED_TRACE(dt);
    // The frame length is given to the engine itself, so the frames run by the tap have this
    // length too.
    Start(1024, 768, dt);
    // Two and Four lie 2 and 4 units from the blower on different axes, so both the size and the
    // direction of the push can be read from one velocity. Untagged has a body as well, with
    // gravity off so that nothing else moves it.
    LoadObjects("BlowPlaytime", Screen({Bubble("Blower", {0, 0, 0}, R"(, {"type": "CSBlows", "burstForce": 150})"),
                                        Bubble("Two", {2, 0, 0}), Bubble("Four", {0, -4, 0}),
                                        nlohmann::json::parse(R"({"name": "Untagged", "position": [0, 6, 0],
                            "components": [{"type": "Rigidbody", "useGravity": false}]})")}));
    app_->Step();
    app_->Tap(DesignOf({-0.6f, 0.6f, 0}));  // on the blower, clear of the others
    EXPECT_TRUE(app_->LogContains("DoBlow()"));
    // The result of Find is used unchecked, so the named object must still exist and have a
    // Rigidbody.
    auto velocity = [&](const char* name) { return world().Find(name)->GetComponent<engine::Rigidbody>()->velocity; };
    const glm::vec3 two = velocity("Two"), four = velocity("Four");
    EXPECT_GT(two.x, 0.0f);
    EXPECT_FLOAT_EQ(two.y, 0.0f);
    EXPECT_LT(four.y, 0.0f);
    EXPECT_FLOAT_EQ(four.x, 0.0f);
    // Four is twice as far away and gets twice the speed: about 10 units a second against 5 for
    // Two.
    EXPECT_NEAR(glm::length(four), 2.0f * glm::length(two), 1e-4f);
    // 2 units × 150 for one step of 1/60 s on a mass of 1.
    EXPECT_NEAR(glm::length(two), 2.0f * 150.0f / 60.0f, 1e-3f);
    EXPECT_EQ(velocity("Untagged"), glm::vec3(0.0f));
  }
}

// A toddler slaps with several fingers: each that lands on a bubble bursts it,
// two on one bubble burst it once.
TEST_F(PlaytimeTest, EveryFingerThatLandsBurstsItsBubble) {
  LoadObjects("SlapPlaytime", Screen({Bubble("Left", {-8, 0, 0}, kBurst), Bubble("Right", {8, 0, 0}, kBurst),
                                      Bubble("Top", {0, 8, 0}, kBurst)}));
  app_->Step();
  app_->Touch(0, engine::TouchPhase::Began, DesignOf({-8, 0, 0}));
  app_->Touch(1, engine::TouchPhase::Began, DesignOf({8, 0, 0}));
  // Only 0.2 units to the side of finger 1, so it lands on Right as well.
  app_->Touch(2, engine::TouchPhase::Began, DesignOf({8.2f, 0.1f, 0}));
  // Counts afresh from the played list at each call; the comparison adds 1 for a matching clip and
  // 0 for another.
  auto bursts = [&] {
    size_t n = 0;
    for (const auto& p : engine().audio().Played()) n += p.clip == "sounds/burst1";
    return n;
  };
  engine().audio().ClearPlayed();
  app_->Step();
  EXPECT_EQ(world().Find("Left"), nullptr);
  EXPECT_EQ(world().Find("Right"), nullptr);
  // Top is the one bubble left, as no finger has touched it yet.
  EXPECT_EQ(world().FindAllWithTag("Burstable").size(), 1u);
  EXPECT_EQ(bursts(), 2u);
  // A finger that lands while the others still rest bursts too.
  app_->Touch(3, engine::TouchPhase::Began, DesignOf({0, 8, 0}));
  app_->Step();
  EXPECT_EQ(world().Find("Top"), nullptr);
  // The list was not cleared in between, so this is the two earlier bursts plus one.
  EXPECT_EQ(bursts(), 3u);
}

// One swipe along a level line. The travel must exceed the limit, in either direction: with a
// width of 500 the limit is 300, so 100 to 401 (301 pixels) leaves and 100 to 400 (exactly 300)
// stays. With 1920 it is 960, so 400 to 1361 leaves and 400 to 1360 stays.
struct SwipeCase {
  int width;
  float from, to;  // output pixels
  bool leaves;
};

TEST_F(PlaytimeTest, LongHorizontalSwipeOfTheFirstTouchReturnsToPuzzles) {
  const SwipeCase cases[] = {
      {500, 100, 401, true},   {500, 100, 400, false},   {500, 420, 119, true},
      {1920, 400, 1361, true}, {1920, 400, 1360, false}, {1920, 1500, 539, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + ": " + std::to_string(c.from) + " to " + std::to_string(c.to));
    Start(c.width, c.width * 3 / 4);
    LoadObjects("SwipePlaytime", Screen({}));
    app_->Step();
    // Half the width, but 300 for outputs narrower than 600 pixels: 500 gives 300 rather than 250,
    // and 1920 gives 960.
    EXPECT_EQ(world().FindComponent<CSTouch>()->halfScreenWidth, c.width < 600 ? 300 : c.width / 2);
    const float y = 100.0f;
    // The cases are in output pixels, as the limit is, while Touch takes design coordinates.
    app_->Touch(0, engine::TouchPhase::Began, app_->ToDesign({c.from, y}));
    app_->Step();
    app_->Touch(0, engine::TouchPhase::Moved, app_->ToDesign({(c.from + c.to) / 2, y}));
    app_->Step();
    app_->Touch(0, engine::TouchPhase::Ended, app_->ToDesign({c.to, y}));
    app_->Step();
    EXPECT_EQ(world().CurrentScreen(), c.leaves ? "Puzzles" : "SwipePlaytime");
  }
}

// On a desktop the mouse leaves Playtime with the same long swipe; a short one does not.
TEST_F(PlaytimeTest, MouseSwipeReturnsToPuzzlesAsAFingerDoes) {
  for (float to : {500.0f, 1020.0f}) {
    Start();
    LoadObjects("SwipePlaytime", Screen({}));
    app_->Step();
    // An empty screen is enough here, since the test looks at nothing but the current screen's
    // name.
    world().RegisterScreen("Puzzles", [](engine::World&) {});
    // The drags cover 460 and 980 pixels, one on each side of half a 1024 pixel width.
    app_->Drag(app_->ToDesign({40, 100}), app_->ToDesign({to, 100}), 6);
    app_->Step();
    // The 600 just tells the two cases apart; it is not the limit for a swipe.
    EXPECT_EQ(world().CurrentScreen(), to > 600.0f ? "Puzzles" : "SwipePlaytime") << to;
  }
}

TEST_F(PlaytimeTest, SecondFingerDoesNotSwipe) {
  LoadObjects("SwipePlaytime", Screen({}));
  app_->Step();
  app_->Touch(0, engine::TouchPhase::Began, app_->ToDesign({500, 100}));
  app_->Step();
  app_->Touch(1, engine::TouchPhase::Began, app_->ToDesign({50, 300}));
  app_->Step();
  app_->Touch(1, engine::TouchPhase::Moved, app_->ToDesign({600, 300}));
  app_->Step();
  app_->Touch(1, engine::TouchPhase::Ended, app_->ToDesign({1020, 300}));  // 970 px, past half the width
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "SwipePlaytime");
  // The first finger ends 20 pixels from where it landed, so its own travel is far too short.
  app_->Touch(0, engine::TouchPhase::Ended, app_->ToDesign({520, 100}));
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "SwipePlaytime");
  // The second finger, left alone once the first has lifted, still does not count.
  app_->Touch(0, engine::TouchPhase::Began, app_->ToDesign({100, 100}));
  app_->Step();
  app_->Touch(1, engine::TouchPhase::Began, app_->ToDesign({150, 300}));
  app_->Step();
  app_->Touch(0, engine::TouchPhase::Ended, app_->ToDesign({110, 100}));
  app_->Step();
  app_->Touch(1, engine::TouchPhase::Moved, app_->ToDesign({700, 300}));
  app_->Step();
  // This is 850 pixels from where the second finger landed and 900 from where the first did, so it
  // would count as long from either start.
  app_->Touch(1, engine::TouchPhase::Ended, app_->ToDesign({1000, 300}));
  app_->Step();
  EXPECT_EQ(world().CurrentScreen(), "SwipePlaytime");
}

TEST_F(PlaytimeTest, FingerThatComesAndGoesWithinOneFrameIsATapNotASwipe) {
  LoadObjects("SwipePlaytime", Screen({Bubble("Far", {12, 0, 0}, kBurst)}));
  app_->Step();
  // An earlier touch far to the left, then a quick tap on the bubble on the right.
  app_->Touch(0, engine::TouchPhase::Began, app_->ToDesign({20, 100}));
  app_->Step();
  app_->Touch(0, engine::TouchPhase::Ended, app_->ToDesign({30, 100}));
  app_->Step();
  const glm::vec2 at = DesignOf({12, 0, 0});
  // Guards the test itself: the bubble must be more than half the width from the earlier touch's
  // start. Otherwise a start position left over from that touch would go unnoticed.
  ASSERT_GT(app_->ToScreen(at).x - 20.0f, 512.0f);
  // Began and Ended are queued with no step between them, so the game gets both in one frame and
  // must take the new start before it measures the travel.
  app_->Touch(0, engine::TouchPhase::Began, at);
  app_->Touch(0, engine::TouchPhase::Ended, at);
  app_->Step(2);
  EXPECT_EQ(world().CurrentScreen(), "SwipePlaytime");
  EXPECT_EQ(world().Find("Far"), nullptr);
}

}  // namespace
}  // namespace pttest
