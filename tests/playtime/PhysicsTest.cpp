// SPDX-License-Identifier: GPL-3.0-or-later
#include <glm/gtc/quaternion.hpp>

#include "PlaytimeFixture.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/SpriteRenderer.h"
#include "playtime/CameraBehaviours.h"

namespace pttest {
namespace {

using engine::Physics::Raycast;
using engine::Physics::RaycastAll;

// Exercises ray casts, rigid bodies, renderer visibility and three camera components in the
// headless app. Each test loads a small screen from JSON, then compares what the world reports
// with figures worked out by hand. Ray and visibility queries are asked straight after loading,
// without a step. Forces, scrolls and drags are set up first and show their effect after
// app_->Step(). A step is 1/60 s, the fixture's default, and the expected speeds and angles depend
// on that.
TEST_F(PlaytimeTest, RaysHitSpheresAndTurnedScaledBoxesNearestFirst) {
  LoadObjects("Rays", nlohmann::json::parse(R"([
    {"name": "Ball", "position": [0, 0, 10], "scale": 2, "components": [{"type": "SphereCollider", "radius": 1}]},
    {"name": "Crate", "position": [0, 0, 20], "rotation": [0, 45, 0],
     "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
    {"name": "Aside", "position": [5, 0, 15], "components": [{"type": "SphereCollider", "radius": 1}]},
    {"name": "Off", "active": false, "position": [0, 0, 5], "components": [{"type": "SphereCollider"}]}])"));
  const glm::vec3 o{0, 0, 0}, fwd{0, 0, 1};
  auto all = RaycastAll(world(), o, fwd);
  // Two hits from four objects: Aside has radius 1 but sits 5 units off the ray, and Off is
  // inactive although it lies on the ray in front of the ball. ASSERT stops the test here on a
  // wrong count, because the checks below index into the list.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].object->Name(), "Ball");
  EXPECT_NEAR(all[0].distance, 8.0f, 1e-4f);  // radius 1 × scale 2
  EXPECT_EQ(all[1].object->Name(), "Crate");
  // Turned by 45 degrees, the 2 × 2 footprint reaches half its diagonal, about 1.414, towards the
  // ray instead of 1, so the hit is at about 18.586.
  EXPECT_NEAR(all[1].distance, 20.0f - std::sqrt(2.0f), 1e-4f);  // a corner faces the ray
  // Length limits, an unnormalised direction, a ray from inside, a miss.
  EXPECT_FALSE(Raycast(world(), o, fwd, 7.9f));
  // The ball's near side is at 8, so a limit of 7.9 falls short and 8.1 just reaches it.
  EXPECT_EQ(Raycast(world(), o, fwd * 5.0f, 8.1f)->object->Name(), "Ball");
  // A ray that starts inside a collider hits it at distance 0, not at the far side.
  EXPECT_FLOAT_EQ(Raycast(world(), {0, 0, 10}, fwd)->distance, 0.0f);
  EXPECT_EQ(Raycast(world(), {5, 0, 0}, fwd)->object->Name(), "Aside");
  EXPECT_FALSE(Raycast(world(), o, {0, 0, -1}));
  // The line passes the ball's centre at 10 × 2.1 / √(2.1² + 10²) = 2.055, just over its radius of
  // 2. It passes Aside's centre at about 1.81, against a radius of 1.
  EXPECT_FALSE(Raycast(world(), o, {2.1f, 0, 10}));  // grazes past the ball (radius 2) and the rest
}

TEST_F(PlaytimeTest, BodiesTakeForcesForOneStepWithGravityAndDrag) {
  LoadObjects("Bodies", nlohmann::json::parse(R"([
    {"name": "Free", "components": [{"type": "Rigidbody", "useGravity": false, "mass": 2}]},
    {"name": "Falling", "components": [{"type": "Rigidbody"}]},
    {"name": "Damped", "components": [{"type": "Rigidbody", "useGravity": false, "drag": 3, "velocity": [6, 0, 0]}]},
    {"name": "Held", "components": [{"type": "Rigidbody", "isKinematic": true}]}])"));
  auto body = [&](const char* n) { return world().Find(n)->GetComponent<engine::Rigidbody>(); };
  body("Free")->AddForce({120, 0, 0});
  // Held gets the same push as Free, so its unchanged position at the end is down to isKinematic
  // and not to a lack of force.
  body("Held")->AddForce({120, 0, 0});
  app_->Step();
  EXPECT_NEAR(body("Free")->velocity.x, 1.0f, 1e-5f);  // 120 / 2 over 1/60 s
  // The position already moves by the new velocity in the step that applied the force; moving
  // before the velocity update would leave it at 0 here.
  EXPECT_NEAR(world().Find("Free")->Position().x, 1.0f / 60.0f, 1e-6f);
  app_->Step();
  EXPECT_NEAR(body("Free")->velocity.x, 1.0f, 1e-5f);  // the force was for one step only
  EXPECT_NEAR(body("Falling")->velocity.y, -9.81f * 2.0f / 60.0f, 1e-4f);
  // Drag 3 takes 3/60 of the speed away per step, a factor of 0.95, so two steps give 6 × 0.9025 =
  // 5.415. Exponential damping would give about 5.429 and fail the tolerance.
  EXPECT_NEAR(body("Damped")->velocity.x, 6.0f * 0.95f * 0.95f, 1e-4f);
  EXPECT_EQ(world().Find("Held")->Position(), glm::vec3(0.0f));
}

TEST_F(PlaytimeTest, PicturesCountAsVisibleWhileTheyMeetTheViewVolume) {
  LoadObjects("View", nlohmann::json::parse(R"([
    {"name": "Main Camera", "position": [0, 0, -50], "components": [
      {"type": "Camera", "orthographic": false, "fov": 60}]},
    {"name": "Centre", "components": [{"type": "SpriteRenderer", "picture": "playtime/bubble.png"}]},
    {"name": "Edge", "position": [39.5, 0, 0], "components": [{"type": "SpriteRenderer", "picture": "playtime/bubble.png"}]},
    {"name": "Right", "position": [41, 0, 0], "components": [{"type": "SpriteRenderer", "picture": "playtime/bubble.png"}]},
    {"name": "Behind", "position": [0, 0, -60], "components": [{"type": "SpriteRenderer", "picture": "playtime/bubble.png"}]},
    {"name": "Blank", "components": []}])"));
  // At 50 units the view reaches 50 × tan 30° × 4/3 = 38.5 to each side; the picture is 2.56 wide.
  const std::pair<const char*, bool> cases[] = {
      {"Centre", true}, {"Edge", true}, {"Right", false}, {"Behind", false}, {"Blank", false}};
  // Edge and Right straddle the limit: the near side of Edge is at 39.5 − 1.28 = 38.22, inside
  // 38.5, and that of Right at 41 − 1.28 = 39.72, outside. Blank has no renderer, which counts as
  // not visible.
  for (const auto& [name, visible] : cases) {
    EXPECT_EQ(engine::Physics::IsRendererVisible(*world().Find(name)), visible) << name;
  }
  world().Find("Centre")->SetActive(false);
  // Centre still stands in the middle of the view, so this false comes from being inactive alone.
  EXPECT_FALSE(engine::Physics::IsRendererVisible(*world().FindAny("Centre")));
}

TEST_F(PlaytimeTest, CameraRayFadesOnlyTheNearestSceneryAndRestoresItWhenSomethingElseIsNearest) {
  LoadObjects("Sight", nlohmann::json::parse(R"([
    {"name": "Main Camera", "position": [0, 0, -20], "components": [
      {"type": "Camera", "orthographic": false},
      {"type": "CameraRay", "distRay": 100, "replaceMat": [1, 1, 1, 0.3]}]},
    {"name": "Tree1", "tag": "Decor", "position": [0, 0, -10], "components": [
      {"type": "SpriteRenderer", "picture": "playtime/bubble.png"}, {"type": "SphereCollider"}]},
    {"name": "Tree2", "tag": "Decor", "position": [0, 0, -5], "components": [
      {"type": "SpriteRenderer", "picture": "playtime/bubble.png"}, {"type": "SphereCollider"}]},
    {"name": "Tree3", "tag": "Decor", "position": [0, 0, 0], "components": [
      {"type": "SpriteRenderer", "picture": "playtime/bubble.png", "tint": [1, 0.5, 0.5, 1]}, {"type": "SphereCollider"}]},
    {"name": "Ball", "position": [0, 0, 5], "components": [{"type": "SphereCollider"}]}])"));
  auto tint = [&](const char* n) { return world().Find(n)->GetComponent<engine::SpriteRenderer>()->tint.a; };
  auto* ray = world().FindComponent<CameraRay>();
  app_->Step();
  EXPECT_FLOAT_EQ(tint("Tree1"), 0.3f);
  EXPECT_FLOAT_EQ(tint("Tree2"), 1.0f);
  EXPECT_FLOAT_EQ(tint("Tree3"), 1.0f);
  // Tree1 goes out of the way: Tree2 is nearest now and Tree1 stays faded.
  world().Find("Tree1")->SetPosition({30, 0, -10});
  app_->Step();
  EXPECT_FLOAT_EQ(tint("Tree1"), 0.3f);
  // Both trees are faded at once now: a new nearest tree is added to the faded ones, and the
  // earlier one is not restored in exchange.
  EXPECT_FLOAT_EQ(tint("Tree2"), 0.3f);
  EXPECT_EQ(ray->hidenObjects.size(), 2u);
  // With only the ball on the ray everything gets its own look back.
  world().Find("Tree2")->SetPosition({30, 0, -5});
  // Tree3 has to leave as well, or it would become the nearest scenery and be faded in its turn.
  world().Find("Tree3")->SetPosition({-30, 0, 0});
  app_->Step();
  EXPECT_FLOAT_EQ(tint("Tree1"), 1.0f);
  EXPECT_FLOAT_EQ(tint("Tree2"), 1.0f);
  EXPECT_TRUE(ray->hidenObjects.empty());
  // Restoring empties hidenObjects but leaves baseGameObject with two entries, as many as the
  // trees that were faded.
  EXPECT_EQ(ray->baseGameObject.size(), 2u);
}

TEST_F(PlaytimeTest, ScrollTurnsTheCameraByItsSpeedWhateverTheAmount) {
  LoadObjects("Turn", nlohmann::json::parse(R"([{"name": "Main Camera", "components": [
      {"type": "Camera", "orthographic": false}, {"type": "CameraRotate", "rotationSpeed": 60}]}])"));
  engine::Object* cam = world().Find("Main Camera");
  const float amounts[] = {-0.2f, -7.0f, 3.0f};
  const float expected[] = {-1.0f, -2.0f, -1.0f};  // degrees after each step at 1/60 s
  for (int i = 0; i < 3; ++i) {
    // Only the sign of the scroll counts: at 60 degrees a second a step turns 1 degree, so −0.2
    // and −7 both turn by −1 and 3 turns back by 1.
    app_->input().InjectScroll({0, amounts[i]});
    app_->Step();
    // Turning the forward axis and taking atan2(x, z) gives the heading about the vertical axis, 0
    // when looking along +z.
    const glm::vec3 fwd = cam->Rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::degrees(std::atan2(fwd.x, fwd.z)), expected[i], 1e-3f) << amounts[i];
  }
  app_->Step();  // no scroll, no turn
  const glm::vec3 fwd = cam->Rotation() * glm::vec3(0, 0, 1);
  EXPECT_NEAR(glm::degrees(std::atan2(fwd.x, fwd.z)), -1.0f, 1e-3f);
}

TEST_F(PlaytimeTest, ViewDragKeepsTheGroundUnderThePointerAndComesBackWithIt) {
  // A camera 20 units up, looking straight down.
  LoadObjects("Pan", nlohmann::json::parse(R"([{"name": "Main Camera", "position": [3, 20, 4],
      "rotation": [90, 0, 0], "components": [{"type": "Camera", "orthographic": false}, {"type": "ViewDrag"}]}])"));
  engine::Object* cam = world().Find("Main Camera");
  const glm::vec3 start = cam->Position();
  auto* c = world().FindComponent<engine::Camera>();
  const glm::vec2 from{1024, 768}, to{1400, 500};
  // A depth of 20 equals the camera's height, so this is the point at y = 0 under the pointer. It
  // must be taken before the drag moves the camera.
  const glm::vec3 ground = c->ScreenToWorldPoint({app_->ToScreen(from), 20.0f});
  app_->Press(from);
  // The press gets a step of its own, so that the drag starts at `from` before the pointer moves
  // on.
  app_->Step();
  app_->MoveTo(to);
  app_->Step();
  EXPECT_NE(cam->Position(), start);
  const glm::vec3 under = c->ScreenToWorldPoint({app_->ToScreen(to), 20.0f});
  // This also pins the height: a camera that had risen by 1 would put the point at y = 1 instead
  // of 0.
  EXPECT_NEAR(glm::distance(under, ground), 0.0f, 1e-3f);
  app_->MoveTo(from);
  app_->Step();
  app_->Release();
  app_->Step();
  EXPECT_NEAR(glm::distance(cam->Position(), start), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace pttest
