// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScreenApp.h"

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Platform.h"
#include "support/AppState.h"

namespace testutil {

namespace {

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
  if (!ok_) return;
  app_.engine().platform().SetOpenUrls(false);
  if (!options.language.empty()) ok_ = app_.engine().languages().Set(options.language);
}

bool ScreenApp::Load(const std::string& screen) {
  if (screen == "Puzzles") Global::SetBundle("2001");
  return app_.LoadScreen(screen);
}

}  // namespace testutil
