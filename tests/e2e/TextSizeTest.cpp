// SPDX-License-Identifier: GPL-3.0-or-later
// No text a parent reads comes out under 16 px on a 4:3 tablet, in any tab.
#include <gtest/gtest.h>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Platform.h"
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

}  // namespace
