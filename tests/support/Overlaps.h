// SPDX-License-Identifier: GPL-3.0-or-later
// What a person sees run together on a screen: a text whose ink leaves the
// screen or the pill it sits in, or runs into a control or text beside it, and
// controls that overlap each other. Only what is shown counts.
#pragma once
#include <string>
#include <vector>

namespace engine {
class Object;
class UiSystem;
}  // namespace engine

namespace testutil {

// One line per fault ("TextAbout: ink 12 px past the right edge of ButtonAbout"), empty when clear.
std::vector<std::string> OverlapProblems(engine::UiSystem& ui);

// A picture of the world behind the interface (a sprite, seen by the main
// camera) that the shown text on `textObject` runs into: one line per fault.
std::vector<std::string> TextOverPicture(engine::UiSystem& ui, const std::string& textObject,
                                         const engine::Object& picture);

// A world picture not drawn wholly on the screen (or not drawn), one line.
std::vector<std::string> PictureOffScreen(const engine::Object& picture, int width, int height);

// The controls shown now that are not wholly on the screen (a page button past
// the theme's pages is not shown), one line each.
std::vector<std::string> ControlsOffScreen(engine::UiSystem& ui, int width, int height);

}  // namespace testutil
