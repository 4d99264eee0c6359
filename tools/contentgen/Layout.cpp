// SPDX-License-Identifier: GPL-3.0-or-later
#include "Layout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace contentgen {

namespace {

// Finds a random screen layout for a puzzle by trial and rejection. PlaceAll first measures the
// group of places, then in each attempt picks a mascot spot, sets the group to the left or right
// and scatters the pieces one by one. Everything placed so far sits in one list of boxes that the
// next piece must avoid. An attempt that fails is dropped whole and the next starts afresh.
struct Box {
  double x, y, w, h;
  Box Grow(double d) const { return {x - d, y - d, w + 2 * d, h + 2 * d}; }
  bool Hits(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// Kept free for the puzzle screen's menu (its home button and the panel it
// opens, top left) and, below kBottom, the star bar.
const Box kMenu{0, 0, 660, 240};
constexpr double kBottom = 1410;  // the star bar lies below
constexpr double kEdge = 50;
constexpr double kGroupPad = 70;  // the card around the places and some air
constexpr double kPieceGap = 45;

}  // namespace

// A 220 by 300 piece gives 0.3 * 220 / 100 = 0.66.
double TargetScaleFor(int w, int h) { return kTargetShare * std::min(w, h) / kTargetDesignSide; }

Layout PlaceAll(std::vector<PlaceItem> items, Rng& rng) {
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const auto& it : items)
    if (it.real || it.isStatic) {
      minX = std::min(minX, it.ox);
      minY = std::min(minY, it.oy);
      maxX = std::max(maxX, it.ox + it.w);
      maxY = std::max(maxY, it.oy + it.h);
    }
  // Offsets now count from the group's top left corner, so adding gx and gy later gives screen
  // positions.
  for (auto& it : items) {
    it.ox = std::round(it.ox - minX);
    it.oy = std::round(it.oy - minY);
  }
  const double gw = maxX - minX, gh = maxY - minY;
  const double mascots[][2] = {{1868, 180}, {180, 1250}, {1868, 1250}};

  for (int attempt = 0; attempt < 2000; ++attempt) {
    Layout L;
    const auto& m = mascots[rng.Int(0, 2)];
    L.smx = m[0];
    L.smy = m[1];
    Box mascot{L.smx - kMascotBox / 2, L.smy - kMascotBox / 2, kMascotBox, kMascotBox};
    bool left = rng.Chance(0.5);
    double slack = std::max(0.0, kDesignW - 2 * kGroupPad - gw);
    double gx = left ? kGroupPad + rng.Uniform(0, std::min(260.0, slack))
                     : kDesignW - kGroupPad - gw - rng.Uniform(0, std::min(260.0, slack));
    // A group 1000 high gets a top between 110 and 340.
    double gy = rng.Uniform(kGroupPad + 40, std::max(kGroupPad + 40, kBottom - kGroupPad - gh));
    gx = std::round(gx);
    gy = std::round(gy);
    Box group{gx, gy, gw, gh};
    if (gx < kEdge || gy < kEdge || gx + gw > kDesignW - kEdge || gy + gh > kBottom) continue;
    // A left group starts at x 330 or less, so it clears the menu only from y 310 down: 310 - 70 =
    // 240.
    if (group.Grow(kGroupPad).Hits(mascot) || group.Grow(kGroupPad).Hits(kMenu)) continue;
    L.groupX = gx;
    L.groupY = gy;
    L.groupW = gw;
    L.groupH = gh;

    std::vector<Box> taken{group.Grow(kGroupPad), mascot, kMenu};
    bool ok = true;
    for (const auto& it : items) {
      if (it.isStatic) continue;
      bool placed = false;
      for (int t = 0; t < 500 && !placed; ++t) {
        Box b{std::round(rng.Uniform(kEdge, kDesignW - kEdge - it.w)), std::round(rng.Uniform(kEdge, kBottom - it.h)),
              static_cast<double>(it.w), static_cast<double>(it.h)};
        if (b.x < kEdge || b.y < kEdge) continue;
        bool clash = false;
        // Only the new piece is grown. Pieces stay 45 apart, and 70 + 45 = 115 from the group.
        for (const Box& o : taken) clash = clash || b.Grow(kPieceGap).Hits(o);
        if (clash) continue;
        taken.push_back(b);
        L.pieces.push_back({b.x, b.y, gx + it.ox, gy + it.oy, it.real});
        placed = true;
      }
      if (!placed) {
        ok = false;
        break;
      }
    }
    if (ok) return L;
  }
  throw std::runtime_error("no layout found for a puzzle");
}

}  // namespace contentgen
