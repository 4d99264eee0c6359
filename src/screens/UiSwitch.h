// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace engine {
class Object;
class World;
}  // namespace engine

// Show-and-hide by name, shared by the screen controllers. Panels switched
// this way stay active, so a later lookup by name still finds them.
namespace ui_switch {

// The canvas of the active object named `s` anywhere in the screen, drawn or
// not. False when there is no such object or it has no canvas.
bool EnableCanvas(engine::World& world, const std::string& s, bool b);
// The image of the child named `s` directly under `o`, shown or hidden.
bool EnableImage(engine::Object* o, const std::string& s, bool b);
// The image on `o` itself, shown or hidden.
bool EnableOwnImage(engine::Object* o, bool b);
// The image of the active object named `s`, shown or hidden.
bool EnableImageOf(engine::World& world, const std::string& s, bool b);
// The text shown by the text control on `o`.
bool SetText(engine::Object* o, const std::string& text);
// Text already in the shown language (made up in code from translated parts).
bool SetTranslatedText(engine::Object* o, const std::string& text);
std::string GetText(const engine::Object* o);
// Whether the canvas on the active object named `s` is drawn.
bool CanvasEnabled(const engine::World& world, const std::string& s);
bool ImageEnabled(const engine::Object* o);

// Whether the button on the active object named `name` takes presses.
void SetPressable(engine::World& world, const std::string& name, bool on);
// The sound switch of a screen: the faces under "Panel" (the one shown is the
// one that turns sound the other way), the shared flag and the music on "Canvas".
void SetSoundOn(engine::World& world, bool on);
// The calculator gate over a transparent cover.
void ShowCalculator(engine::World& world);
// Whether a window that needs the cover (the information window, the rate
// panel) is open; the cover stays while one is.
bool ModalWindowOpen(const engine::World& world);
// The cover off, unless a window under the gate still needs it.
void ReleaseCover(engine::World& world);

}  // namespace ui_switch
