// SPDX-License-Identifier: GPL-3.0-or-later
// No text a parent reads comes out under 16 px on a 4:3 tablet, in any tab,
// nor on the screens laid out for portrait on a tablet and a phone held upright,
// nor on a phone held sideways.
#include <gtest/gtest.h>

#include <string>

#include "content/Global.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/FamilyCorner.h"
#include "screens/UiSwitch.h"
#include "support/Overlaps.h"
#include "support/ScreenApp.h"
#include "support/ScreenList.h"
#include "support/TextSize.h"

namespace {

TEST(TextSize, EveryScreenReadsAtSixteenPixelsOnATablet) {
  for (const std::string& screen : testutil::EveryScreen()) {
    SCOPED_TRACE(screen);
    testutil::ScreenApp app;
    ASSERT_TRUE(app.Ok());
    ASSERT_TRUE(app.Load(screen));
    app->Step(2);
    for (const auto& small : testutil::TextsUnder(app->engine(), 16)) {
      ADD_FAILURE() << small.object << ": \"" << small.text << "\" is " << small.pixels << " px";
    }
  }
}

// Laid out for portrait, and for a phone held sideways: letters of 16 px and
// more, every text in its box, every control wholly on the screen; in the
// parents' corner, every tab and no text running into another.
TEST(TextSize, PortraitScreensReadAtSixteenPixelsOnTabletsAndPhones) {
  const struct {
    const char* screen;
    int w, h;
  } cases[] = {{"Gallery", 768, 1024},
               {"Gallery", 390, 844},
               {"ParentCorner", 768, 1024},
               {"ParentCorner", 390, 844},
               {"ParentCorner", 844, 390}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    testutil::ScreenApp app({c.w, c.h, ""});
    ASSERT_TRUE(app.Ok());
    engine::TestApp& t = app.app();
    Global::SetBundle("2001");
    const bool corner = std::string(c.screen) == "ParentCorner";
    if (corner) app.FillFamilyAndProgress();
    ASSERT_TRUE(t.LoadScreen(c.screen));
    t.Step(2);
    for (const auto& small : testutil::TextsUnder(t.engine(), 16)) {
      ADD_FAILURE() << small.object << ": \"" << small.text << "\" is " << small.pixels << " px";
    }
    for (const auto& p : testutil::TextsOverflowing(t.engine())) ADD_FAILURE() << p;
    auto& ui = t.engine().ui();
    for (const auto& p : testutil::ControlsOffScreen(ui, c.w, c.h)) ADD_FAILURE() << p;
    for (int tab = 1; corner && tab <= ::FamilyCorner::kProgressTab; ++tab) {
      SCOPED_TRACE("tab " + std::to_string(tab));
      ASSERT_TRUE(t.TapOn("Button" + std::to_string(tab)));
      t.Step(2);
      for (const auto& p : testutil::ControlsOffScreen(ui, c.w, c.h)) ADD_FAILURE() << p;
      for (const auto& p : testutil::OverlapProblems(ui)) ADD_FAILURE() << p;
    }
  }
}

// The gate on each screen that opens it, and the grown-ups' note behind it, on
// a phone held sideways: their texts at 16 px and more and in their boxes, the
// keys on the screen, nothing run together.
TEST(TextSize, TheGateReadsOnAPhoneHeldSideways) {
  for (const char* screen : {"KIPO_Home", "Gallery", "GoodNight"}) {
    SCOPED_TRACE(screen);
    testutil::ScreenApp app({844, 390, ""});
    ASSERT_TRUE(app.Ok());
    ASSERT_TRUE(app.Load(screen));
    app->Step(2);
    engine::World& world = app->engine().world();
    ASSERT_TRUE(Calculator::Open(world, Calculator::kActionInformation));
    app->Step(2);
    const engine::Object* gate = world.FindAny("CanvasCalculator");
    ASSERT_NE(gate, nullptr);
    const engine::Object* note = world.FindAny("CanvasInfoModalWindow");  // not on the night screen
    testutil::ForEachText(app->engine(),
                          [&](const engine::UiLaidOut& at, engine::UiText&, const engine::UiText::Fit& fit) {
                            if (!at.object->IsDescendantOf(gate) && !(note && at.object->IsDescendantOf(note))) return;
                            EXPECT_GE(fit.pixelSize, 16) << at.object->Name() << ": \"" << fit.shown << "\"";
                            EXPECT_TRUE(fit.fits) << at.object->Name() << ": \"" << fit.shown << "\"";
                          });
    auto& ui = app->engine().ui();
    for (const auto& p : testutil::ControlsOffScreen(ui, 844, 390)) ADD_FAILURE() << p;
    for (const auto& p : testutil::OverlapProblems(ui)) ADD_FAILURE() << p;
    if (!note) continue;
    SCOPED_TRACE("the grown-ups' note");
    ui_switch::EnableCanvas(world, "CanvasCalculator", false);
    ui_switch::EnableCanvas(world, "CanvasInfoModalWindow", true);
    app->Step(2);
    for (const auto& p : testutil::ControlsOffScreen(ui, 844, 390)) ADD_FAILURE() << p;
    for (const auto& p : testutil::OverlapProblems(ui)) ADD_FAILURE() << p;
  }
}

}  // namespace
