// SPDX-License-Identifier: GPL-3.0-or-later
// A phone with a notch (the browser's safe-area insets): every control stays
// clear of the insets on each main screen, while backdrops still fill it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/UiSystem.h"
#include "store/Family.h"
#include "support/AppState.h"
#include "support/ScreenList.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

namespace {

// Loads one screen per case with given insets, then lays out each root canvas that is drawn and
// active. Laid-out objects fall into three kinds: backdrops, which must cover the whole output;
// selectables and listed names, which must lie inside the insets; and the rest, which are passed
// over. Static state is reset before each case builds its app, and the insets are set before the
// screen loads. The listed names met on the way are compared with the case's list at the end, so a
// control that has vanished fails too.
struct Box {
  float x0, y0, x1, y1;
};

// Both corners are mapped and then sorted on each axis, so x0 <= x1 and y0 <= y1 hold even if
// ToScreen flips an axis. The comparisons in the test rely on that order.
Box OnScreen(const engine::UiLaidOut& at) {
  const glm::vec2 a = at.ToScreen(at.min), b = at.ToScreen(at.min + at.size);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

struct Case {
  std::string screen;
  int w, h;
  engine::UiSystem::SafeArea insets;
  std::set<std::string> edgeControls;  // pinned to an edge: each must be found, and inside
};

TEST(SafeArea, EdgeControlsStayInsideTheInsetsAndBackdropsFillTheScreen) {
  // A phone held landscape (notch left, rounded corners right, the home bar
  // below) and upright (notch above).
  const engine::UiSystem::SafeArea side{0, 47, 21, 47}, top{47, 0, 34, 0};
  const std::string playtime = testutil::PlaytimeScreens().front();
  const Case cases[] = {
      {"KIPO_Home", 844, 390, side, {"ButtonParents", "ButtonSoundOn", "ButtonWhoPlays"}},
      {"KIPO_Home", 390, 844, top, {"ButtonParents", "ButtonSoundOn", "ButtonWhoPlays"}},
      {"Puzzles", 844, 390, side, {"ButtonHomeInvisible", "ImageProgressBarLeft", "ImageProgressBarRight"}},
      {"Puzzles", 390, 844, top, {"ButtonHomeInvisible", "ImageProgressBarLeft", "ImageProgressBarRight"}},
      {"Gallery", 844, 390, side, {"ButtonHome", "ButtonParents", "ButtonSoundOn"}},
      {"Gallery", 390, 844, top, {"ButtonHome", "ButtonParents", "ButtonSoundOn"}},
      {"ParentCorner", 844, 390, side, {"ButtonBack", "ButtonQuit"}},
      {"ParentCorner", 390, 844, top, {"ButtonBack", "ButtonQuit"}},
      {playtime, 844, 390, side, {"ImageSwipeTip"}},
  };
  int backdrops = 0;  // the screens' covers and faders, filling the whole screen
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    testutil::ResetAppStatics();
    testutil::TempDir data("bimsy-safearea");
    const bool home = c.screen == "KIPO_Home";
    if (home) {
      // The temporary stream closes at the end of this statement, so the whole file is written
      // before the app is built on the folder.
      std::ofstream(data.path() / Family::kFileName) << R"({"children": [{"animal": "fox", "name": "Mia", "folder": ""},
          {"animal": "panda", "name": "Leo", "folder": "child2"}]})";
    }
    engine::TestAppOptions o;
    o.dataDir = data.path();
    o.width = c.w;
    o.height = c.h;
    o.registerComponents = app::RegisterAppComponents;
    engine::TestApp t(std::move(o));
    ASSERT_TRUE(t.Ok());
    t.engine().platform().SetOpenUrls(false);
    Global::SetBundle("2001");
    auto& ui = t.engine().ui();
    ui.SetSafeArea(c.insets);
    ASSERT_TRUE(t.LoadScreen(c.screen));
    t.Step(3);
    if (home) {  // the first child plays: a badge says who
      ASSERT_TRUE(t.TapOn("ButtonChild1"));
      t.Step(3);
    }
    // Output pixels run upwards: the bottom inset is at y = 0.
    const Box safe{c.insets.left, c.insets.bottom, c.w - c.insets.right, c.h - c.insets.top};
    std::set<std::string> found;
    for (engine::UiCanvas* canvas : ui.Canvases()) {
      if (!canvas->IsRoot() || !canvas->Drawn() || !canvas->ActiveAndEnabled()) continue;
      for (const auto& at : ui.Layout(*canvas)) {
        const Box b = OnScreen(at);
        const std::string& name = at.object->Name();
        auto* rect = at.object->GetComponent<engine::UiRect>();
        auto* image = at.object->GetComponent<engine::UiImage>();
        // A backdrop is a picture at depth 1 with anchors 0 to 1 and no offsets, so it stretches
        // with its parent both ways. One that lies deeper or has an offset is not counted here.
        if (at.depth == 1 && rect && image && rect->anchorMin == glm::vec2(0) && rect->anchorMax == glm::vec2(1) &&
            rect->offsetMin == glm::vec2(0) && rect->offsetMax == glm::vec2(0)) {
          ++backdrops;
          EXPECT_TRUE(b.x0 <= 0.5f && b.y0 <= 0.5f && b.x1 >= c.w - 0.5f && b.y1 >= c.h - 0.5f)
              << name << " fills " << b.x0 << "," << b.y0 << " to " << b.x1 << "," << b.y1;
          // A backdrop is meant to reach into the insets, so it must not go on to the check below.
          continue;
        }
        const bool control = at.object->GetComponent<engine::UiSelectable>() != nullptr;
        if (!control && !c.edgeControls.count(name)) continue;
        if (c.edgeControls.count(name)) found.insert(name);
        // Half a pixel of slack allows for rounding. At 844x390 the insets leave 47,21 to 797,390.
        EXPECT_TRUE(b.x0 >= safe.x0 - 0.5f && b.y0 >= safe.y0 - 0.5f && b.x1 <= safe.x1 + 0.5f &&
                    b.y1 <= safe.y1 + 0.5f)
            << name << " at " << b.x0 << "," << b.y0 << " to " << b.x1 << "," << b.y1 << ", outside " << safe.x0 << ","
            << safe.y0 << " to " << safe.x1 << "," << safe.y1;
      }
    }
    // Only listed names go into the set, so a difference means that one was missing or on a canvas
    // not shown.
    EXPECT_EQ(found, c.edgeControls);
  }
  // Without a match the fill check would never run and the test would pass on nothing.
  EXPECT_GT(backdrops, 0) << "no backdrop on any screen to check";
  testutil::ResetAppStatics();
}

}  // namespace
