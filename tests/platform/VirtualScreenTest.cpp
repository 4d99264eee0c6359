// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "PlatformSupport.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "mascot/VirtualScreen.h"
#include "play/Main.h"

using engine::Camera;
using platform_test::AppWith;

namespace {

struct ScreenCase {
  int w, h;
  float scaleX, scaleY;
};

class VirtualScreenSizes : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(VirtualScreenSizes, ScaleAndCornersFollowTheDeviceScreen) {
  const ScreenCase c = GetParam();
  auto t = AppWith([](engine::TestApp&, engine::World&) {}, c.w, c.h);
  Main::ComputeScale();
  EXPECT_FLOAT_EQ(Main::g_fScaleX, c.scaleX);
  EXPECT_FLOAT_EQ(Main::g_fScaleY, c.scaleY);

  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  const glm::vec2 e = Main::CameraExtents(cam);  // camera at (0, 0, -10), size 5
  const struct {
    float x, y;
    glm::vec2 world;
  } points[] = {
      {0, 0, {-e.x / 2, e.y / 2}},        // top-left of the device screen
      {2048, 1536, {e.x / 2, -e.y / 2}},  // bottom-right
      {1024, 768, {0, 0}},                // centre
  };
  for (const auto& p : points) {
    const glm::vec3 w = Main::GetWorldPosFromVirtualScreenXY(p.x, p.y);
    EXPECT_NEAR(w.x, p.world.x, 1e-4) << p.x << "," << p.y;
    EXPECT_NEAR(w.y, p.world.y, 1e-4) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(w.z, 0.0f) << "camera depth -10 plus CAMERA_Z";
  }
  // A 100 × 100 design square in device pixels.
  const glm::vec3 a = cam->WorldToScreenPoint(Main::GetWorldPosFromVirtualScreenXY(100, 100));
  const glm::vec3 b = cam->WorldToScreenPoint(Main::GetWorldPosFromVirtualScreenXY(200, 200));
  EXPECT_NEAR(b.x - a.x, 100 * c.scaleX, 1e-2);
  EXPECT_NEAR(a.y - b.y, 100 * c.scaleY, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Screens, VirtualScreenSizes,
                         ::testing::Values(ScreenCase{2048, 1536, 1.0f, 1.0f},
                                           ScreenCase{1920, 1080, 0.9375f, 0.703125f},
                                           ScreenCase{1024, 768, 0.5f, 0.5f}));

TEST(VirtualScreen, CameraExtentsOfOrthographicAndOtherCameras) {
  auto t = AppWith([](engine::TestApp&, engine::World&) {});
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  const glm::vec2 e = Main::CameraExtents(cam);
  EXPECT_NEAR(e.x, 13.3333f, 1e-3);
  EXPECT_FLOAT_EQ(e.y, 10.0f);

  cam->orthographic = false;
  EXPECT_EQ(Main::CameraExtents(cam), glm::vec2(0.0f));
  EXPECT_TRUE(t->LogContains("Camera is not orthographic!"));
}

// The scale is taken at one size, then the screen turns to portrait: both
// conversions follow the new size (the cached scale once kept the old one).
TEST(VirtualScreen, BothConversionsFollowAScreenThatChangesSize) {
  auto t = AppWith([](engine::TestApp&, engine::World&) {}, 1024, 768);
  Main::ComputeScale();
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  cam->SetScreenSize({768, 1024});
  for (const glm::vec2 p : {glm::vec2(0, 0), glm::vec2(2048, 1536), glm::vec2(300, 1200)}) {
    const glm::vec3 a = Main::GetWorldPosFromVirtualScreenXY(p.x, p.y);
    const glm::vec3 b = VirtualScreen::ToWorld(p.x, p.y);
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-5) << p.x << "," << p.y;
    const glm::vec3 s = cam->WorldToScreenPoint(a);
    EXPECT_NEAR(s.x, p.x * 768.0f / 2048.0f, 1e-2) << p.x << "," << p.y;
    EXPECT_NEAR(s.y, (1536.0f - p.y) * 1024.0f / 1536.0f, 1e-2) << p.x << "," << p.y;
  }
}

}  // namespace
