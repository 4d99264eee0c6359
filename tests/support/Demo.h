// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>

#include "support/TestApp.h"

namespace testutil {

// The demo screens ("Demo", "DemoInterface"), their template and art: a
// fixture of the engine tests, not part of the product.
inline std::filesystem::path DemoAssetDir() { return std::filesystem::path(BIMSY_SOURCE_DIR) / "tests/fixtures/demo"; }

// The demo screens' own component types (UiDemoController, DemoDrag).
void RegisterDemoComponents(engine::ComponentRegistry& registry);

// A test app that also finds the demo screens; `withApp` adds the app's
// component types as well.
engine::TestAppOptions DemoOptions(bool withApp = false);

}  // namespace testutil
