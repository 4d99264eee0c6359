// SPDX-License-Identifier: GPL-3.0-or-later
// Everything a child can tap is at least 70 pixels each way at 1024 x 768
// (about 9 mm on a 10-inch tablet), gate and windows included.
#include "HomeFixture.h"
#include "engine/UiSystem.h"

namespace {

class TapTargetTest : public hometest::HomeTest {};

TEST_F(TapTargetTest, EveryControlIsAtLeastSeventyPixels) {
  const char* screens[] = {"KIPO_Home", "Gallery", "Puzzles", "GoodNight"};
  int checked = 0;
  for (const char* screen : screens) {
    SCOPED_TRACE(screen);
    Global::EnsureStarted();
    Global::SetBundle("2001");
    ASSERT_TRUE(app_->LoadScreen(screen));
    app_->Step(3);
    // Every window of the screen open at once, so its controls are laid out too.
    for (const char* canvas :
         {"CanvasCalculator", "CanvasInfoModalWindow", "CanvasMenuPanel", "CanvasSliderPanel", "CanvasGrownUpChoice"}) {
      ui_switch::EnableCanvas(world(), canvas, true);
    }
    if (engine::Object* rate = world().FindAny("PanelInfoRateThisApp")) rate->SetActive(true);
    auto& ui = app_->engine().ui();
    for (auto* control : world().FindComponents<engine::UiSelectable>()) {
      const engine::Object& o = control->object();
      auto at = ui.Locate(o);
      if (!at) continue;
      const glm::vec2 px = at->size * at->Scale();
      ++checked;
      EXPECT_GE(px.x, 70.0f) << o.Name();
      EXPECT_GE(px.y, 70.0f) << o.Name();
    }
  }
  EXPECT_GT(checked, 30);
}

}  // namespace
