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
  float scale;       // device pixels per design pixel, across and down
  glm::vec2 margin;  // pixels left free beside (x) or above and below (y) the fitted space
};

class VirtualScreenSizes : public ::testing::TestWithParam<ScreenCase> {};

// The design space is fitted whole into the screen, centred, with its shape kept.
TEST_P(VirtualScreenSizes, TheSpaceIsFittedAndCentredWithItsShapeKept) {
  const ScreenCase c = GetParam();
  auto t = AppWith([](engine::TestApp&, engine::World&) {}, c.w, c.h);
  Main::ComputeScale();
  EXPECT_FLOAT_EQ(Main::g_fScaleX, c.scale);
  EXPECT_FLOAT_EQ(Main::g_fScaleY, c.scale);

  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  const float W = static_cast<float>(c.w), H = static_cast<float>(c.h);
  const struct {
    float x, y;
    glm::vec2 screen;  // origin bottom-left
  } points[] = {
      {0, 0, {c.margin.x, H - c.margin.y}},        // top-left of the fitted space
      {2048, 1536, {W - c.margin.x, c.margin.y}},  // bottom-right
      {1024, 768, {W / 2, H / 2}},                 // centre
  };
  for (const auto& p : points) {
    const glm::vec3 w = Main::GetWorldPosFromVirtualScreenXY(p.x, p.y);
    const glm::vec3 s = cam->WorldToScreenPoint(w);
    EXPECT_NEAR(s.x, p.screen.x, 1e-2) << p.x << "," << p.y;
    EXPECT_NEAR(s.y, p.screen.y, 1e-2) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(w.z, 0.0f) << "camera depth -10 plus CAMERA_Z";
  }
  // A 100 × 100 design square stays square, and a design pixel is as long in the world across as down.
  const glm::vec3 a = cam->WorldToScreenPoint(Main::GetWorldPosFromVirtualScreenXY(100, 100));
  const glm::vec3 b = cam->WorldToScreenPoint(Main::GetWorldPosFromVirtualScreenXY(200, 200));
  EXPECT_NEAR(b.x - a.x, 100 * c.scale, 1e-2);
  EXPECT_NEAR(a.y - b.y, 100 * c.scale, 1e-2);
  const glm::vec3 o = Main::GetWorldPosFromVirtualScreenXY(0, 0);
  EXPECT_NEAR(Main::GetWorldPosFromVirtualScreenXY(100, 0).x - o.x, 100 * Main::DesignPixelInWorld(), 1e-4);
  EXPECT_NEAR(o.y - Main::GetWorldPosFromVirtualScreenXY(0, 100).y, 100 * Main::DesignPixelInWorld(), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Screens, VirtualScreenSizes,
                         ::testing::Values(ScreenCase{2048, 1536, 1.0f, {0, 0}},
                                           ScreenCase{1920, 1080, 0.703125f, {240, 0}},
                                           ScreenCase{1024, 768, 0.5f, {0, 0}},
                                           ScreenCase{768, 1024, 0.375f, {0, 224}}));

TEST(VirtualScreen, CameraExtentsOfOrthographicAndOtherCameras) {
  auto t = AppWith([](engine::TestApp&, engine::World&) {});
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  const glm::vec2 e = Main::CameraExtents(cam);
  // Size 5 is half the height, which makes the view 10 units high and 10 * 1024 / 768 = 13.3333
  // wide.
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
    EXPECT_NEAR(s.x, p.x * 0.375f, 1e-2) << p.x << "," << p.y;
    EXPECT_NEAR(s.y, 1024.0f - 224.0f - p.y * 0.375f, 1e-2) << p.x << "," << p.y;
  }
}

}  // namespace
