// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScreenApp.h"

#include <fstream>
#include <string>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Platform.h"
#include "store/Family.h"
#include "store/TimeFunctions.h"
#include "support/AppState.h"
#include "support/LocalDay.h"

namespace testutil {

namespace {

// Starts the whole app on a temporary data folder for screen tests and can fill it with family and
// puzzle data. The folder is made before the app, whose options take its path, and class-wide
// state is reset around both.
engine::TestAppOptions Options(const ScreenAppOptions& options, const std::filesystem::path& data) {
  engine::TestAppOptions o;
  o.width = options.width;
  o.height = options.height;
  o.dataDir = data;
  o.registerComponents = app::RegisterAppComponents;
  return o;
}

}  // namespace

ScreenApp::Statics::Statics() { ResetAppStatics(); }
ScreenApp::Statics::~Statics() { ResetAppStatics(); }

ScreenApp::ScreenApp(const ScreenAppOptions& options) : data_("bimsy-screen"), app_(Options(options, data_.path())) {
  ok_ = app_.Ok();
  // Without a started app there is no engine to configure, so ok_ stays false.
  if (!ok_) return;
  app_.engine().platform().SetOpenUrls(false);
  if (!options.language.empty()) ok_ = app_.engine().languages().Set(options.language);
}

bool ScreenApp::Load(const std::string& screen) {
  // The bundle must be set before the load below.
  if (screen == "Puzzles") Global::SetBundle("2001");
  return app_.LoadScreen(screen);
}

void ScreenApp::FillFamilyAndProgress() {
  TimeFunctions::SetClock([] { return LocalDay(2026, 12, 23, 10); });
  for (int i = 1; i < Family::kMaxChildren; ++i) Family::AddChild("bear", "Name " + std::to_string(i));
  std::ofstream stats(data() / "statistics.csv");
  for (int k = 1; k <= 24; ++k) {
    // The remainder runs from 0 to 13, so days stay within 10 to 23: k = 13 gives 23 and k = 14
    // gives 10 again.
    const int day = 10 + k % 14;
    stats << "\n2026-12-" << day << " 10:00:00,2001,Space_" << (k < 10 ? "0" : "") << k << "," << 10 + k << ".5,"
          << k % 4;
  }
}

}  // namespace testutil
