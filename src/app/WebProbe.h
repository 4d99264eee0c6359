// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {
class Engine;
}

namespace app {

// In the browser: lets the page ask what is on the screen (Module.bimsy.probe(),
// for the browser test): the named controls, the texts and the characters no
// face has, the puzzle's loose pieces and their places. Nothing elsewhere.
void InstallWebProbe(engine::Engine& engine);

}  // namespace app
