// SPDX-License-Identifier: GPL-3.0-or-later
// No text a parent reads comes out under 16 px on a 4:3 tablet, in any tab,
// nor on the screens laid out for portrait on a tablet and a phone held upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Platform.h"
#include "engine/UiSystem.h"
#include "screens/FamilyCorner.h"
#include "store/Family.h"
#include "store/TimeFunctions.h"
#include "support/AppState.h"
#include "support/LocalDay.h"
#include "support/Overlaps.h"
#include "support/ScreenList.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "support/TextSize.h"

namespace {

TEST(TextSize, EveryScreenReadsAtSixteenPixelsOnATablet) {
  for (const std::string& screen : testutil::EveryScreen()) {
    SCOPED_TRACE(screen);
    testutil::ResetAppStatics();
    testutil::TempDir data("bimsy-textsize");
    engine::TestAppOptions o;
    o.dataDir = data.path();
    o.registerComponents = app::RegisterAppComponents;
    engine::TestApp t(std::move(o));
    ASSERT_TRUE(t.Ok());
    t.engine().platform().SetOpenUrls(false);
    if (screen == "Puzzles") Global::SetBundle("2001");
    ASSERT_TRUE(t.LoadScreen(screen));
    t.Step(2);
    for (const auto& small : testutil::TextsUnder(t.engine(), 16)) {
      ADD_FAILURE() << small.object << ": \"" << small.text << "\" is " << small.pixels << " px";
    }
  }
  testutil::ResetAppStatics();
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
    testutil::ResetAppStatics();
    testutil::TempDir data("bimsy-textsize");
    engine::TestAppOptions o;
    o.dataDir = data.path();
    o.width = c.w;
    o.height = c.h;
    o.registerComponents = app::RegisterAppComponents;
    engine::TestApp t(std::move(o));
    ASSERT_TRUE(t.Ok());
    t.engine().platform().SetOpenUrls(false);
    Global::SetBundle("2001");
    const bool corner = std::string(c.screen) == "ParentCorner";
    if (corner) {
      TimeFunctions::SetClock([] { return testutil::LocalDay(2026, 12, 23, 10); });
      FillFamilyAndProgress(data.path());
    }
    ASSERT_TRUE(t.LoadScreen(c.screen));
    t.Step(2);
    for (const auto& small : testutil::TextsUnder(t.engine(), 16)) {
      ADD_FAILURE() << small.object << ": \"" << small.text << "\" is " << small.pixels << " px";
    }
    auto& ui = t.engine().ui();
    for (engine::UiCanvas* canvas : ui.Canvases()) {
      if (!canvas->IsRoot()) continue;
      for (const auto& at : ui.Layout(*canvas, true)) {
        auto* text = at.object->GetComponent<engine::UiText>();
        if (!text || text->GetText().empty()) continue;
        const auto fit = text->Measure(at);
        EXPECT_TRUE(fit.fits) << at.object->Name() << ": \"" << fit.shown << "\" needs " << fit.need.x << "x"
                              << fit.need.y << ", its box is " << fit.box.x << "x" << fit.box.y;
      }
    }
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
  testutil::ResetAppStatics();
}

}  // namespace
