// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Demo.h"

#include "app/AppComponents.h"
#include "support/DemoDrag.h"
#include "support/UiDemo.h"

namespace testutil {

// Supplies tests with the demo's component types and with app options that carry them together
// with the demo asset folder.
void RegisterDemoComponents(engine::ComponentRegistry& registry) {
  registry.Register<UiDemoController>("UiDemoController");
  registry.Register<DemoDrag>("DemoDrag");
}

engine::TestAppOptions DemoOptions(bool withApp) {
  engine::TestAppOptions o;
  o.extraAssetDirs = {DemoAssetDir()};
  // Captures withApp by value, because the callback runs after this function has returned.
  o.registerComponents = [withApp](engine::ComponentRegistry& r) {
    if (withApp) app::RegisterAppComponents(r);
    RegisterDemoComponents(r);
  };
  return o;
}

}  // namespace testutil
