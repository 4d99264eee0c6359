// SPDX-License-Identifier: GPL-3.0-or-later
// The night screen at every screen shape: the moon stays in the sky's corner,
// wholly on the screen and clear of the words, on tablets and phones either way.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/UiSystem.h"
#include "support/Overlaps.h"
#include "support/ScreenApp.h"

namespace {

struct Shape {
  int w, h;
};

class NightScreen : public ::testing::TestWithParam<Shape> {};

TEST_P(NightScreen, TheMoonIsOnTheScreenAndClearOfTheWords) {
  const Shape s = GetParam();
  testutil::ScreenApp t({s.w, s.h, "en"});
  ASSERT_TRUE(t.Ok());
  ASSERT_TRUE(t.Load("GoodNight"));
  t->Step(3);
  const engine::Object* moon = t->world().Find("Moon");
  ASSERT_TRUE(moon);
  for (const auto& p : testutil::PictureOffScreen(*moon, s.w, s.h)) ADD_FAILURE() << p;
  for (const auto& p : testutil::TextOverPicture(engine::Engine::Get().ui(), "TextSeeYouTomorrow", *moon))
    ADD_FAILURE() << p;
}

INSTANTIATE_TEST_SUITE_P(Shapes, NightScreen,
                         ::testing::Values(Shape{1024, 768}, Shape{1280, 720}, Shape{768, 1024}, Shape{390, 844},
                                           Shape{844, 390}),
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                           return std::to_string(shape.param.w) + "x" + std::to_string(shape.param.h);
                         });

}  // namespace
