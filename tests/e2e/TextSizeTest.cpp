// SPDX-License-Identifier: GPL-3.0-or-later
// No text a parent reads comes out under 16 px on a 4:3 tablet, in any tab,
// nor on the screens laid out for portrait on a tablet and a phone held upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Platform.h"
#include "engine/UiSystem.h"
#include "support/AppState.h"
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

// Laid out for portrait: letters of 16 px and more, every text in its box,
// every control wholly on the screen.
TEST(TextSize, PortraitScreensReadAtSixteenPixelsOnTabletsAndPhones) {
  const struct {
    const char* screen;
    int w, h;
  } cases[] = {{"Gallery", 768, 1024}, {"Gallery", 390, 844}};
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
      // The controls shown now (a page button past the theme's pages is not).
      for (const auto& at : ui.Layout(*canvas)) {
        if (!at.object->GetComponent<engine::UiSelectable>()) continue;
        const glm::vec2 a = at.ToScreen(at.min), b = at.ToScreen(at.min + at.size);
        EXPECT_GE(std::min(a.x, b.x), -0.5f) << at.object->Name();
        EXPECT_GE(std::min(a.y, b.y), -0.5f) << at.object->Name();
        EXPECT_LE(std::max(a.x, b.x), c.w + 0.5f) << at.object->Name();
        EXPECT_LE(std::max(a.y, b.y), c.h + 0.5f) << at.object->Name();
      }
    }
  }
  testutil::ResetAppStatics();
}

}  // namespace
