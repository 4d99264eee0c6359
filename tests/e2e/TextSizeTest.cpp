// SPDX-License-Identifier: GPL-3.0-or-later
// No text a parent reads comes out under 16 px on a 4:3 tablet, in any tab,
// nor on the screens laid out for portrait on a tablet and a phone held upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "content/Global.h"
#include "engine/UiSystem.h"
#include "screens/FamilyCorner.h"
#include "store/Family.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"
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

// The controls shown now wholly on the screen (a page button past the theme's
// pages is not shown).
void ExpectControlsOnScreen(engine::UiSystem& ui, int w, int h) {
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    if (!canvas->IsRoot() || !canvas->Drawn()) continue;
    for (const auto& at : ui.Layout(*canvas)) {
      if (!at.object->GetComponent<engine::UiSelectable>()) continue;
      const glm::vec2 a = at.ToScreen(at.min), b = at.ToScreen(at.min + at.size);
      EXPECT_GE(std::min(a.x, b.x), -0.5f) << at.object->Name();
      EXPECT_GE(std::min(a.y, b.y), -0.5f) << at.object->Name();
      EXPECT_LE(std::max(a.x, b.x), w + 0.5f) << at.object->Name();
      EXPECT_LE(std::max(a.y, b.y), h + 0.5f) << at.object->Name();
    }
  }
}

// The parents' corner at its fullest: four children (a Remove button each) and
// a fortnight of puzzles over many steps (the step table full, bars every day).
void FillFamilyAndProgress(const std::filesystem::path& data) {
  for (int i = 1; i < Family::kMaxChildren; ++i) Family::AddChild("bear", "Name " + std::to_string(i));
  std::ofstream stats(data / "statistics.csv");
  for (int k = 1; k <= 24; ++k) {
    const int day = 10 + k % 14;
    stats << "\n2026-12-" << day << " 10:00:00,2001,Space_" << (k < 10 ? "0" : "") << k << "," << 10 + k << ".5,"
          << k % 4;
  }
}

// Laid out for portrait: letters of 16 px and more, every text in its box,
// every control wholly on the screen; in the parents' corner, every tab and no
// text running into another.
TEST(TextSize, PortraitScreensReadAtSixteenPixelsOnTabletsAndPhones) {
  const struct {
    const char* screen;
    int w, h;
  } cases[] = {{"Gallery", 768, 1024}, {"Gallery", 390, 844}, {"ParentCorner", 768, 1024}, {"ParentCorner", 390, 844}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    testutil::ScreenApp app({c.w, c.h, ""});
    ASSERT_TRUE(app.Ok());
    engine::TestApp& t = app.app();
    Global::SetBundle("2001");
    const bool corner = std::string(c.screen) == "ParentCorner";
    if (corner) {
      TimeFunctions::SetClock([] { return testutil::LocalDay(2026, 12, 23, 10); });
      FillFamilyAndProgress(app.data());
    }
    ASSERT_TRUE(t.LoadScreen(c.screen));
    t.Step(2);
    for (const auto& small : testutil::TextsUnder(t.engine(), 16)) {
      ADD_FAILURE() << small.object << ": \"" << small.text << "\" is " << small.pixels << " px";
    }
    for (const auto& p : testutil::TextsOverflowing(t.engine())) ADD_FAILURE() << p;
    auto& ui = t.engine().ui();
    ExpectControlsOnScreen(ui, c.w, c.h);
    for (int tab = 1; corner && tab <= ::FamilyCorner::kProgressTab; ++tab) {
      SCOPED_TRACE("tab " + std::to_string(tab));
      ASSERT_TRUE(t.TapOn("Button" + std::to_string(tab)));
      t.Step(2);
      ExpectControlsOnScreen(ui, c.w, c.h);
      for (const auto& p : testutil::OverlapProblems(ui)) ADD_FAILURE() << p;
    }
    TimeFunctions::SetClock({});
  }
}

}  // namespace
