// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

#include "Gen.h"

namespace contentgen {

constexpr int kMinPieceSide = 220;  // a toddler's finger needs this much
constexpr float kNoPlace = 99999.0f;
constexpr int kThumbW = 320;
constexpr int kThumbH = 240;
// "TargetGameObject" is a one-unit square area at scale 1: 100 design pixels
// under the puzzle camera (size 7.68 over 1536 design pixels).
constexpr double kTargetDesignSide = 100.0;
// Side of a piece's target square as a share of the piece's short side: a drop
// counts once the piece covers its place's middle, give or take this much.
constexpr double kTargetShare = 0.3;
constexpr double kMascotBox = 300.0;

double TargetScaleFor(int w, int h);

struct PlaceItem {
  int w, h;
  double ox, oy;          // offset of its place inside the group
  bool real;              // has a place (distractors have none)
  bool isStatic = false;  // a fixed picture of the group, not a piece
};

struct PiecePlace {
  double x, y;    // start, top-left
  double xt, yt;  // place, top-left (real pieces only)
  bool real;
};

struct Layout {
  double groupX = 0, groupY = 0, groupW = 0, groupH = 0;  // bounds of all places
  std::vector<PiecePlace> pieces;                         // the non-static items, in order
  double smx = 0, smy = 0;                                // mascot centre
};

// Puts the group of places against one side and scatters the pieces over the
// free space, apart from each other, the places, the mascot and the menu.
Layout PlaceAll(std::vector<PlaceItem> items, Rng& rng);

}  // namespace contentgen
