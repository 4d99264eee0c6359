// SPDX-License-Identifier: GPL-3.0-or-later
// Particle emitters: bursts, rate, lifetimes, forces, stop, children, sub-emitters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/ParticleSystem.h"
#include "support/TestEngine.h"

using engine::ParticleSystem;

namespace {

// Checks particle emitters by building them from JSON and advancing the engine in fixed small time
// steps, then reading counts, positions and velocities. A typical test makes an effect, places its
// object, calls Play and steps past a chosen moment, so the expected values follow from the
// elapsed time. Nothing is drawn; the particles are read straight from the emitter. One test skips
// the world and reads a config alone to check its curves.
class ParticleTest : public testutil::EngineTest {
 protected:
  // The emitter comes back configured but not started, so a test can still move its object before
  // calling Play.
  ParticleSystem* Make(const std::string& json, engine::Object* parent = nullptr) {
    auto* o = world().CreateObject("Effect", parent);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->Configure(nlohmann::json::parse(json));
    return ps;
  }
};

TEST_F(ParticleTest, ABurstAppearsAtOnceAndDiesOut) {
  auto* ps = Make(R"({"bursts": [{"time": 0, "count": 40}], "lifetime": [0.5, 1], "duration": 2})");
  ps->Play();
  Step(0.02f);
  EXPECT_EQ(ps->ParticleCount(), 40u);
  Step(0.02f, 20);  // 0.42 s: all alive still
  EXPECT_EQ(ps->ParticleCount(), 40u);
  Step(0.02f, 20);  // 0.82 s: some gone
  EXPECT_LT(ps->ParticleCount(), 40u);
  EXPECT_GT(ps->ParticleCount(), 0u);
  // 53 steps of 0.02 s make 1.06 s, beyond the 1 s upper lifetime but short of the 2 s duration.
  Step(0.02f, 12);  // past the longest lifetime
  EXPECT_EQ(ps->ParticleCount(), 0u);
  EXPECT_TRUE(ps->IsPlaying());  // the duration has not run out
  Step(0.1f, 12);
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, RateCapAndLoop) {
  struct Case {
    std::string json;
    float seconds;
    size_t expected;
  };
  // Lifetimes of 10 s outlast each run, so the count equals everything emitted: rate 50 over a 0.5
  // s duration gives 25. The looping case stops at 0.99 s, after bursts at 0, 0.25, 0.5 and 0.75 s
  // (4 × 5 = 20) and before a fifth.
  const Case cases[] = {
      {R"({"rate": 50, "lifetime": [10, 10], "duration": 10})", 1.0f, 50},
      {R"({"rate": 50, "lifetime": [10, 10], "duration": 0.5})", 1.0f, 25},
      {R"({"rate": 500, "lifetime": [10, 10], "duration": 10, "maxParticles": 100})", 1.0f, 100},
      // Looping repeats the burst each cycle.
      {R"({"bursts": [{"time": 0, "count": 5}], "lifetime": [10, 10], "duration": 0.25, "loop": true})", 0.99f, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Restart();
    auto* ps = Make(c.json);
    ps->Play();
    // Rounded, because a float quotient just under a whole number would lose a frame if truncated.
    const int frames = static_cast<int>(std::lround(c.seconds / 0.01f));
    Step(0.01f, frames);
    // One particle of slack allows for rounding where an emission falls on a frame boundary.
    EXPECT_NEAR(static_cast<double>(ps->ParticleCount()), static_cast<double>(c.expected), 1.0);
  }
}

TEST_F(ParticleTest, SpeedDirectionAndGravityMoveParticles) {
  auto* ps = Make(R"({"bursts": [{"time": 0, "count": 20}], "lifetime": [5, 5], "speed": [2, 2],
                      "direction": 0, "spread": 0, "gravity": [0, -10]})");
  ps->object().SetLocalPosition({1, 2, 0});
  ps->Play();
  Step(0.01f);
  // The fall is 10 × 0.5² / 2 = 1.25, from y = 2 to about 0.75, and the vertical speed reaches
  // about -5.
  Step(0.01f, 50);  // half a second of flight
  for (const auto& p : ps->Emitter()->Particles()) {
    EXPECT_NEAR(p.position.x, 1.0f + 2.0f * 0.5f, 0.02f);
    EXPECT_LT(p.position.y, 2.0f - 1.0f);  // fallen (about 1.25 by now)
    EXPECT_LT(p.velocity.y, -4.5f);
  }
}

TEST_F(ParticleTest, StopLetsLiveParticlesFinishAndActsOnChildren) {
  auto* root = Make(R"({"rate": 100, "lifetime": [0.5, 0.5], "duration": 10})");
  auto* child = Make(R"({"rate": 100, "lifetime": [0.5, 0.5], "duration": 10})", &root->object());
  root->Play();
  Step(0.01f, 30);
  EXPECT_TRUE(child->IsPlaying());
  // About 30 are out after 0.3 s, and none has reached its 0.5 s lifetime.
  const size_t live = root->ParticleCount();
  EXPECT_GT(live, 20u);
  root->Stop();
  EXPECT_FALSE(child->IsPlaying());
  Step(0.01f);
  EXPECT_GT(root->ParticleCount(), 0u);
  EXPECT_LE(root->ParticleCount(), live);
  EXPECT_TRUE(root->IsAlive());
  // 0.6 s without emission outlasts the 0.5 s lifetime of even the newest particle.
  Step(0.01f, 60);
  EXPECT_EQ(root->ParticleCount(), 0u);
  EXPECT_EQ(child->ParticleCount(), 0u);
  EXPECT_FALSE(root->IsAlive());
}

TEST_F(ParticleTest, SubEmittersBurstWhereTheirParticleDies) {
  auto* ps = Make(R"({"bursts": [{"time": 0, "count": 3}], "lifetime": [0.2, 0.2], "speed": [0, 0], "duration": 0.1,
    "subEmitters": [{"trigger": "death", "emitter": {"bursts": [{"time": 0, "count": 10}], "lifetime": [0.3, 0.3],
                     "speed": [1, 1], "spread": 360}}]})");
  ps->object().SetLocalPosition({4, -1, 0});
  ps->Play();
  Step(0.01f, 15);
  ASSERT_EQ(ps->Emitter()->Subs().size(), 1u);
  EXPECT_EQ(ps->Emitter()->Subs()[0]->Particles().size(), 0u);
  Step(0.01f, 10);  // the rockets die at 0.2 s
  const auto& sparks = ps->Emitter()->Subs()[0]->Particles();
  // Three dead particles times ten sparks each. They have flown for about 0.05 s at speed 1, hence
  // the 0.1 radius below.
  EXPECT_EQ(sparks.size(), 30u);
  for (const auto& p : sparks) EXPECT_NEAR(glm::distance(p.position, glm::vec2(4, -1)), 0.0f, 0.1f);
  // The parent's own particles and its 0.1 s duration are over; the live sparks keep the effect
  // alive.
  EXPECT_TRUE(ps->IsAlive());
  Step(0.01f, 40);
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, ColourAndSizeOverLifeInterpolateEvenlySpacedKeys) {
  engine::EmitterConfig c;
  c.Read(nlohmann::json::parse(R"({"colorOverLife": [[1, 1, 1, 1], [1, 0, 0, 0.5], [0, 0, 0, 0]],
                                   "sizeOverLife": [0, 2]})"),
         "test", engine().log());
  EXPECT_FLOAT_EQ(c.ColorAt(0.0f).a, 1.0f);
  // Three keys sit at 0, 0.5 and 1, so 0.25 is halfway between green 1 and green 0.
  EXPECT_FLOAT_EQ(c.ColorAt(0.25f).g, 0.5f);
  EXPECT_FLOAT_EQ(c.ColorAt(0.5f).a, 0.5f);
  EXPECT_FLOAT_EQ(c.ColorAt(1.0f).r, 0.0f);
  EXPECT_FLOAT_EQ(c.SizeAt(0.75f), 1.5f);
}

TEST_F(ParticleTest, LocalSpaceParticlesMoveWithTheirObject) {
  const char* spec = R"({"bursts": [{"time": 0, "count": 5}], "lifetime": [5, 5], "speed": [0, 0], "space": "%s"})";
  for (const char* space : {"world", "local"}) {
    SCOPED_TRACE(space);
    Restart();
    char json[256];
    std::snprintf(json, sizeof json, spec, space);
    auto* ps = Make(json);
    ps->Play();
    // The burst must be out before the object moves, or the particles would start at the new
    // place.
    Step(0.01f);
    ps->object().SetLocalPosition({3, 0, 0});
    Step(0.01f);
    // World-space particles stay at the old origin; local ones keep local 0.
    for (const auto& p : ps->Emitter()->Particles()) EXPECT_FLOAT_EQ(p.position.x, 0.0f);
    // The positions read the same in both spaces, so this is what tells the two cases apart.
    EXPECT_EQ(ps->Config().worldSpace, std::string(space) == "world");
  }
}

}  // namespace
