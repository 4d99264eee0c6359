// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <glm/gtx/quaternion.hpp>
#include <map>
#include <set>
#include <vector>

#include "PlaytimeFixture.h"
#include "engine/ParticleSystem.h"
#include "engine/Physics.h"
#include "playtime/BurstableScale.h"
#include "playtime/CSRandomMovement.h"
#include "playtime/VSpawner.h"

namespace pttest {
namespace {

// Runs spawners and the components that grow, wobble and move objects, and checks them against
// game time. Each test loads a JSON screen made by Spawners(), steps the app and samples the
// objects as it goes. Spawned copies are recognised by remembering the object pointers already
// seen, so they must be sampled every frame to get their time and starting place. Checks on time
// allow one or two frames, since events fall on frame boundaries.
constexpr double kFrame = 1.0 / 60.0;

// Puts the standard perspective camera, at z = −50, in front of the given objects. `list` must be
// a JSON array; despite the name, its objects need not be spawners.
nlohmann::json Spawners(const std::string& list) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back(PlaytimeTest::PlaytimeCamera());
  for (const auto& s : nlohmann::json::parse(list)) objects.push_back(s);
  return objects;
}

// What a spawned object looked like in the frame it was first seen. The values are copied out, so
// later movement does not change them.
struct Copy {
  std::string name;
  double at;  // seconds after the screen loaded
  glm::vec3 position;
  glm::quat rotation;
};

TEST_F(PlaytimeTest, FinishedWaveWakesTheNextSpawnerWhichMakesItsWaveOnce) {
  // A's three copies come at 10, 12 and 14 s and it wakes B at 16 s. C makes
  // nothing and also lists B (and a name that is no spawner); B still makes
  // one wave only.
  const double t0 = LoadObjects("Waves", Spawners(R"([
    {"name": "A", "rotation": 30, "components": [{"type": "VSpawner", "BurstableObjects": "PlaytimeBubble_Space1",
      "maxSpawn": 3, "intervals": 2, "WaitTime": 10, "nextSpawner": ["B"]}]},
    {"name": "C", "components": [{"type": "VSpawner", "BurstableObjects": "PlaytimeBubble_Space1",
      "maxSpawn": 0, "WaitTime": 21, "nextSpawner": ["B", "Nobody"]}]},
    {"name": "B", "components": [{"type": "VSpawner", "BurstableObjects": "PlaytimeBubble_Space4",
      "maxSpawn": 2, "intervals": 2, "waitForWakeUp": true}]}])"));
  // B logs its start too, although it waits to be woken: waiting holds back its wave, not its
  // Start().
  EXPECT_EQ(engine().log().Count("VSpawner::Start()"), 3u);
  std::set<engine::Object*> known;
  std::vector<Copy> copies;
  // C's wait of 21 s ends well inside these 40 s, so a second wave from B would show up as extra
  // copies.
  while (Now() < t0 + 40) {
    app_->Step();
    for (engine::Object* o : world().FindAllWithTag("Burstable")) {
      // insert().second is true only for a pointer not seen before, so each object is recorded
      // once and `copies` is in order of appearance, which the index checks below rely on.
      if (known.insert(o).second) copies.push_back({o->Name(), Now() - t0, o->Position(), o->Rotation()});
    }
  }
  ASSERT_EQ(copies.size(), 5u);
  EXPECT_EQ(CSPlayTimeGlobals::nTotalSrawned, 5);
  const double expectA[] = {10, 12, 14};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copies[i].name, "PlaytimeBubble_Space1");
    EXPECT_NEAR(copies[i].at, expectA[i], kFrame * 1.5);
    // The copies take over the 30 degree rotation of spawner A. glm::angle gives the size of the
    // turn, whatever its axis.
    EXPECT_NEAR(glm::angle(copies[i].rotation), glm::radians(30.0f), 1e-4f);
  }
  // B checks every 2 s from its start; the check at 16 s may come just
  // before or just after A's wake-up in that frame.
  EXPECT_EQ(copies[3].name, "PlaytimeBubble_Space4");
  EXPECT_TRUE(std::abs(copies[3].at - 16) < kFrame * 1.5 || std::abs(copies[3].at - 18) < kFrame * 1.5) << copies[3].at;
  // The gap is the same whether B's first copy came at 16 or at 18 s.
  EXPECT_NEAR(copies[4].at - copies[3].at, 2.0, kFrame * 1.5);
  for (const Copy& c : copies) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c.position[k], std::round(c.position[k]));
      EXPECT_GE(c.position[k], -20.0f);
      EXPECT_LE(c.position[k], 19.0f);
    }
  }
  auto* b = world().Find("B")->GetComponent<VSpawner>();
  EXPECT_TRUE(b->Finished());
  EXPECT_EQ(b->currSpawn, 2);
  // Three entries against five copies: this line is not logged per copy.
  EXPECT_EQ(engine().log().Count("VSpawner::Spawn()"), 3u);
  EXPECT_TRUE(app_->LogContains("no spawner \"Nobody\""));
}

TEST_F(PlaytimeTest, SpawnPositionsCoverTheWholeIntegerRangeOnEachAxis) {
  LoadObjects("Many", Spawners(R"([{"name": "S", "components": [{"type": "VSpawner",
      "BurstableObjects": "PlaytimeReveal_Space1", "maxSpawn": 400, "intervals": 0, "WaitTime": 0}]}])"));
  std::set<int> seen[3];
  std::set<engine::Object*> known;
  // 420 steps leave room for 400 copies even if just one appears per frame.
  for (int f = 0; f < 420; ++f) {
    app_->Step();
    for (auto* c : world().FindComponents<engine::ParticleSystem>()) {
      engine::Object* o = &c->object();
      // An effect may hold particle systems on child objects as well; only a root object is
      // counted, as its position is the one the spawner chose.
      if (o->Parent() || !known.insert(o).second) continue;
      for (int k = 0; k < 3; ++k) seen[k].insert(static_cast<int>(o->Position()[k]));
    }
  }
  EXPECT_EQ(known.size(), 400u);
  // The sets are sorted, so their ends are the lowest and highest values drawn. With 40 even
  // choices per axis, 400 draws miss a given end with a chance of (39/40)^400, about 0.00004.
  for (const auto& axis : seen) {
    EXPECT_EQ(*axis.begin(), -20);
    EXPECT_EQ(*axis.rbegin(), 19);
  }
}

TEST_F(PlaytimeTest, GrowInWaitsThenScalesLinearlyToFiveTimes) {
  LoadObjects("Grow", Spawners(R"([{"name": "G", "scale": 0.5, "components": [
      {"type": "BurstableObject_StartScale"}]}])"));
  engine::Object* g = world().Find("G");
  const double t0 = Now();
  EXPECT_TRUE(app_->LogContains("WaitAndPrint called"));
  StepTo(t0 + 2.0 - kFrame);
  EXPECT_FLOAT_EQ(g->LocalScale().x, 0.5f);
  StepTo(t0 + 2.0 + 0.75);
  // The scale grows by 2.0 in 1.5 s, about 0.022 a frame, so the tolerance covers two frames.
  EXPECT_NEAR(g->LocalScale().x, 0.5f + 2.0f * 0.5f, 0.05f);  // halfway: 1.5 of 2.5
  StepTo(t0 + 3.5 + 2 * kFrame);
  // An exact comparison: growth must stop at 5 × 0.5 and not overshoot by part of a frame.
  EXPECT_EQ(g->LocalScale(), glm::vec3(2.5f));
  EXPECT_TRUE(app_->LogContains("CR_DoScale called"));
}

TEST_F(PlaytimeTest, BubbleWobblesAboutItsScaleAQuarterTurnApart) {
  LoadObjects("Wobble", Spawners(R"([{"name": "W", "components": [{"type": "BubbleScale"}]}])"));
  auto* w = world().Find("W")->GetComponent<BubbleScale>();
  EXPECT_EQ(w->ang, std::floor(w->ang));
  for (int i = 0; i < 20; ++i) {
    // Read before the step, because the scale is set from the old angle and the angle moves on
    // afterwards.
    const float ang = w->ang;
    app_->Step();
    const glm::vec3 s = w->object().LocalScale();
    EXPECT_NEAR(s.x, 1.0f + 0.1f * std::sin(ang), 1e-5f);
    EXPECT_NEAR(s.y, 1.0f + 0.1f * std::cos(ang), 1e-5f);
    EXPECT_EQ(s.z, 1.0f);
    // 5 radians a second, so a full wobble takes 2π / 5, about 1.26 s.
    EXPECT_NEAR(w->ang - ang, 5.0f / 60.0f, 1e-4f);
  }
}

struct DriftCase {
  glm::vec3 position;
  float vx;  // after one change, random part removed
  bool inView;
};

TEST_F(PlaytimeTest, DriftIsPulledBackIntoViewAndClamped) {
  const DriftCase cases[] = {
      {{0, 0, 0}, 0.0f, true},
      {{40, 0, -30}, -0.02f, false},  // 20 units in front: the view is about ±15 wide
      {{2500, 0, 0}, -0.05f, false},  // far pull −500, clamped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position.x);
    Start();
    // RotateAround is off so that the movement measured below comes from vx and vy alone.
    LoadObjects("Drift", Spawners(R"([{"name": "D", "components": [
        {"type": "SpriteRenderer", "picture": "playtime/bubble.png"},
        {"type": "CSRandomMovement", "rotationTime": 100, "RotateAround": false}]}])"));
    engine::Object* d = world().Find("D");
    d->SetPosition(c.position);
    auto* m = d->GetComponent<CSRandomMovement>();
    EXPECT_EQ(m->IsInCameraView(), c.inView);
    m->ChangeRotationAndSpeed();
    // The pull has a random part of up to 0.002 either way; the extra 1e-6 allows for rounding.
    EXPECT_NEAR(m->vx, c.vx, 0.002f + 1e-6f);
    EXPECT_LE(std::abs(m->vy), 0.002f + 1e-6f);
    // Each frame moves by the velocity, in x and y only.
    const glm::vec3 before = d->Position();
    app_->Step();
    // At x = 2500 neighbouring floats are about 0.00024 apart, so a tighter tolerance could fail
    // on rounding alone.
    EXPECT_NEAR(d->Position().x - before.x, m->vx, 1e-3f);
    EXPECT_EQ(d->Position().z, before.z);
  }
}

// The velocity is per 60th of a second: a device drawing 30 frames a second
// (or the loop slowing down for slow drift) shows the same speed.
TEST_F(PlaytimeTest, DriftIsTheSameSpeedAtAnyFrameRate) {
  for (const float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
    SCOPED_TRACE(dt);
    Start(1024, 768, dt);
    LoadObjects("Drift", Spawners(R"([{"name": "D", "components": [
        {"type": "CSRandomMovement", "rotationTime": 100, "RotateAround": false, "vx": 0.01}]}])"));
    engine::Object* d = world().Find("D");
    const float x = d->Position().x;
    app_->StepSeconds(1.0f);
    // 0.01 × 60 = 0.6 in a second. Adding vx once per frame would give just 0.3 at 30 frames a
    // second.
    EXPECT_NEAR(d->Position().x - x, 0.6f, 0.02f);
  }
}

TEST_F(PlaytimeTest, DriftCirclesAboutTheVerticalAxisTenDegreesASecond) {
  LoadObjects("Circle", Spawners(R"([{"name": "D", "position": [10, 3, 0], "components": [
      {"type": "CSRandomMovement", "rotationTime": 100}]}])"));
  engine::Object* d = world().Find("D");
  app_->StepSeconds(9.0f);  // 90 degrees
  // Starting from x = 10, a quarter turn ends at z = 10 or −10; abs() accepts either direction.
  // One frame more or less shifts the point by about 0.03, within the tolerance.
  EXPECT_NEAR(std::abs(d->Position().z), 10.0f, 0.05f);
  EXPECT_NEAR(d->Position().x, 0.0f, 0.05f);
  EXPECT_FLOAT_EQ(d->Position().y, 3.0f);
}

}  // namespace
}  // namespace pttest
