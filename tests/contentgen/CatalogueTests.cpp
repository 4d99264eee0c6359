// SPDX-License-Identifier: GPL-3.0-or-later
// The generated catalogue: it loads, every file it names is there and decodes,
// every puzzle is fair to a toddler, and each bundle climbs the same ladder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "ContentFixture.h"

using namespace contentgen_tests;

namespace {

// Reads the generated catalogue and checks it against rules of geometry in a design space of 2048
// by 1536. Puzzles() turns the sprites of each scene into rectangles once, and the tests on
// backgrounds, fairness and the ladder share that list. The first two tests walk the catalogue
// itself and check that the optional fields are set. Puzzles() dereferences those fields without
// asking, so it relies on a catalogue that has them.
constexpr double kW = 2048, kH = 1536;
// An XT of exactly this value marks a dynamic sprite as a distractor, which has a start but no
// place. The exact comparison works because a float holds a whole number of this size without
// rounding.
constexpr double kNoPlace = 99999;
constexpr double kTargetUnit = 100;  // "TargetGameObject" at scale 1, in design pixels
constexpr double kMascotHalf = 125;  // the mascot's frame is 250 design pixels
// The puzzle screen's home button (top left) and its star bar (bottom).
const struct { double x, y, w, h; } kMenuButton{0, 0, 200, 200}, kStarBar{0, 1432, 2048, 104};

struct Rect {
  double x, y, w, h;
  // The comparisons are strict, so rectangles that merely share an edge do not hit: one from x 0
  // to 10 and one starting at 10 stay apart.
  bool Hits(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool Inside(double W, double H) const { return x >= 0 && y >= 0 && x + w <= W && y + h <= H; }
  bool Within(const Rect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
  Rect Moved(double dx, double dy) const { return {x + dx, y + dy, w, h}; }
};

struct Piece {
  Rect start, place;
  // False for a distractor. Its place then lies at x 99999 and means nothing, so check this before
  // using place or Target().
  bool real;
  double targetscale;
  // A square centred on the place, independent of the piece's size. A place of 300 by 300 at (400,
  // 500) with targetscale 1.5 gives side 150 and the corner (475, 575).
  Rect Target() const {
    double side = kTargetUnit * targetscale;
    return {place.x + place.w / 2 - side / 2, place.y + place.h / 2 - side / 2, side, side};
  }
};

struct Puzzle {
  // Points into the container that Catalogue() keeps in a static, so it stays valid for the whole
  // run.
  const IRScene* scene;
  std::vector<Piece> pieces;
  std::vector<Rect> statics;
  std::vector<Rect> boards;  // the card with the places' shadows and outlines
  // Sum over the PNG files as stored, before scaling, because that is what decoding costs.
  double pixels = 0;
};

const std::vector<Puzzle>& Puzzles() {
  static const std::vector<Puzzle> all = [] {
    std::vector<Puzzle> v;
    const float gx = Catalogue().ScXGlobal, gy = Catalogue().ScYGlobal;
    for (const IRScene& s : *Catalogue().maIRScenes) {
      Puzzle p{&s, {}, {}, {}, 0};
      for (const IRSprite& sp : *s.maIRSprites) {
        PngSize png = DecodePng(ContentDir() / *sp.File);
        p.pixels += static_cast<double>(png.w) * png.h;
        // The catalogue's global scale multiplies the sprite's own scale for sizes only; positions
        // are used as they stand. A PNG 512 wide with ScX 0.5 and a global scale of 2 is 512 wide
        // on the screen.
        double w = png.w * sp.ScX * gx, h = png.h * sp.ScY * gy;
        // The board is kept apart from the other statics because places lie on it by design, while
        // no piece may start on a static picture. A background matches neither type: it adds to
        // pixels but gives no rectangle.
        if (*sp.Type == "static") (sp.Name == "Places" ? p.boards : p.statics).push_back({sp.X, sp.Y, w, h});
        if (*sp.Type == "dynamic")
          p.pieces.push_back({{sp.X, sp.Y, w, h}, {sp.XT, sp.YT, w, h}, sp.XT != kNoPlace, sp.targetscale});
      }
      v.push_back(p);
    }
    return v;
  }();
  return all;
}

std::string Id(const Puzzle& p) { return *p.scene->Name; }

}  // namespace

TEST(GeneratedCatalogue, HasSixBundlesOfAtLeast24PuzzlesWithUniqueIds) {
  ASSERT_TRUE(Catalogue().maIRScenes.has_value());
  std::map<std::string, std::vector<const IRScene*>> bundles;
  std::set<std::string> ids;
  for (const IRScene& s : *Catalogue().maIRScenes) {
    ASSERT_TRUE(s.Name && s.Bundle && s.maIRSprites);
    EXPECT_TRUE(ids.insert(*s.Name).second) << "duplicate puzzle_ID " << *s.Name;
    bundles[*s.Bundle].push_back(&s);
  }
  // The expected number comes from the theme table, so a new row there demands a bundle without a
  // change here.
  ASSERT_EQ(bundles.size(), ThemeRows().size());
  for (const auto& row : ThemeRows()) {
    const std::string b = row.at("bundle").get<std::string>();
    ASSERT_TRUE(bundles.count(b)) << b;
    const auto& list = bundles[b];
    EXPECT_GE(list.size(), 24u) << b;
    // Numbers count from 1 in catalogue order and are compared as text, so the first puzzle must
    // say "1" and not "01".
    for (size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(list[i]->InsideBundleNum.value_or(""), std::to_string(i + 1)) << *list[i]->Name;
  }
}

TEST(GeneratedCatalogue, SpritesAreWellFormedAndEveryFileDecodes) {
  for (const IRScene& s : *Catalogue().maIRScenes) {
    const auto& sprites = *s.maIRSprites;
    ASSERT_FALSE(sprites.empty()) << *s.Name;
    // The background has to come first because the next test takes front() as the background.
    EXPECT_EQ(sprites.front().Type.value_or(""), "background") << *s.Name;
    int backgrounds = 0;
    for (const IRSprite& sp : sprites) {
      ASSERT_TRUE(sp.Name && sp.Type && sp.File) << *s.Name;
      EXPECT_TRUE(*sp.Type == "background" || *sp.Type == "static" || *sp.Type == "dynamic") << *sp.Type;
      backgrounds += *sp.Type == "background";
      EXPECT_EQ(sp.File->find(' '), std::string::npos) << *sp.File;
      EXPECT_TRUE(DecodePng(ContentDir() / *sp.File).ok) << *sp.File;
    }
    EXPECT_EQ(backgrounds, 1) << *s.Name;
    EXPECT_TRUE(DecodePng(ContentDir() / "thumbnails" / (*s.Name + ".png")).ok) << *s.Name;
  }
}

TEST(GeneratedCatalogue, BackgroundsFillTheDesignScreenAndScenesStayLight) {
  for (const Puzzle& p : Puzzles()) {
    const IRSprite& bg = p.scene->maIRSprites->front();
    PngSize png = DecodePng(ContentDir() / *bg.File);
    // Only the sprite's own scale counts here, not the global one: a picture of 1024 by 768 needs
    // a scale of 2 both ways.
    EXPECT_DOUBLE_EQ(png.w * bg.ScX, kW) << Id(p);
    EXPECT_DOUBLE_EQ(png.h * bg.ScY, kH) << Id(p);
    EXPECT_EQ(bg.X, 0.0f);
    EXPECT_EQ(bg.Y, 0.0f);
    // Decoding costs 15-30 ms per megapixel; a scene must arrive quickly.
    EXPECT_LE(p.pixels, 2.2e6) << Id(p);
  }
}

TEST(GeneratedCatalogue, EveryPuzzleIsSolvableAndFair) {
  for (const Puzzle& p : Puzzles()) {
    SCOPED_TRACE(Id(p));
    int reals = 0;
    for (const Piece& a : p.pieces) {
      EXPECT_GE(std::min(a.start.w, a.start.h), 220.0) << "too small for a finger";
      EXPECT_TRUE(a.start.Inside(kW, kH));
      for (const Piece& b : p.pieces)
        if (b.real) {
          // The inner loop includes the piece itself, so it may not start on its own place either,
          // and distractors must keep off the places too.
          EXPECT_FALSE(a.start.Hits(b.place)) << "a piece starts on a place";
        }
      for (const Rect& st : p.statics) EXPECT_FALSE(a.start.Hits(st)) << "a piece starts on the picture";
      // What follows needs a place, so distractors are done after the checks on their start.
      if (!a.real) continue;
      ++reals;
      EXPECT_TRUE(a.place.Inside(kW, kH));
      // Its shadow or outline is drawn on the board, which grows with the puzzle, not with the backdrop.
      ASSERT_EQ(p.boards.size(), 1u);
      EXPECT_TRUE(a.place.Within(p.boards[0]));
      // Roughly on its place counts: a quarter of the piece off in any direction.
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          EXPECT_TRUE(a.place.Moved(dx * a.place.w / 4, dy * a.place.h / 4).Hits(a.Target())) << dx << "," << dy;
      // But on another piece's place it does not.
      for (const Piece& b : p.pieces)
        if (&b != &a && b.real) {
          // The piece keeps its own size when laid on the other place. With places 300 wide at x 0
          // and 300 and a target 150 wide, the target spans 75 to 225 and the misplaced piece
          // starts at 300, so they miss.
          Rect there{b.place.x, b.place.y, a.place.w, a.place.h};
          EXPECT_FALSE(there.Hits(a.Target())) << "solvable on the wrong place";
        }
    }
    EXPECT_GE(reals, 1);
    for (size_t i = 0; i < p.pieces.size(); ++i)
      for (size_t j = i + 1; j < p.pieces.size(); ++j)
        EXPECT_FALSE(p.pieces[i].start.Hits(p.pieces[j].start)) << "pieces " << i << " and " << j << " overlap";
    // SmX and SmY are the centre of the mascot: an SmX of 300 covers x from 175 to 425.
    Rect mascot{p.scene->SmX - kMascotHalf, p.scene->SmY - kMascotHalf, 2 * kMascotHalf, 2 * kMascotHalf};
    EXPECT_TRUE(mascot.Inside(kW, kH));
    for (const Piece& a : p.pieces) {
      EXPECT_FALSE(mascot.Hits(a.start)) << "the mascot covers a piece";
      if (a.real) {
        EXPECT_FALSE(mascot.Hits(a.place)) << "the mascot covers a place";
      }
    }
    for (const Rect& st : p.statics) EXPECT_FALSE(mascot.Hits(st));
    // Nothing to drag or fill hides under the screen's own controls.
    for (const auto& c : {kMenuButton, kStarBar}) {
      Rect r{c.x, c.y, c.w, c.h};
      EXPECT_FALSE(r.Hits(mascot));
      for (const Piece& a : p.pieces) {
        EXPECT_FALSE(r.Hits(a.start)) << "a piece starts under a control";
        if (a.real) {
          EXPECT_FALSE(r.Hits(a.place)) << "a place lies under a control";
        }
      }
    }
  }
}

namespace {

// The kind of puzzle, told from its geometry alone.
enum Kind { kOne = 1, kFew, kFewWithDistractor, kHalves, kHalvesWithDistractor, kQuarters, kMissingPart };

// Edges count as meeting within half a pixel, since scaled sizes can be fractional. The overlap
// along the other axis is strict, so a shared corner is not enough: squares of side 200 at (0, 0)
// and (200, 200) do not touch.
bool Touch(const Rect& a, const Rect& b) {
  auto near = [](double u, double v) { return std::abs(u - v) < 0.5; };
  bool sideBySide = (near(a.x + a.w, b.x) || near(b.x + b.w, a.x)) && a.y < b.y + b.h && b.y < a.y + a.h;
  bool stacked = (near(a.y + a.h, b.y) || near(b.y + b.h, a.y)) && a.x < b.x + b.w && b.x < a.x + a.w;
  return sideBySide || stacked;
}

// Tries a static picture first, then joined places, then plain counts, and returns 0 for a layout
// that fits no kind.
int KindOf(const Puzzle& p) {
  std::vector<Rect> places;
  int distractors = 0;
  // The cast gives both branches the type void, as push_back returns nothing.
  for (const Piece& a : p.pieces) a.real ? places.push_back(a.place) : void(++distractors);
  if (!p.statics.empty()) {
    if (places.size() != 1 || distractors < 1) return 0;
    const Rect& s = p.statics[0];
    const Rect& h = places[0];
    // The half pixel of slack covers only the right and bottom edges, where scaled widths and
    // heights enter the sum.
    bool inside = h.x >= s.x && h.y >= s.y && h.x + h.w <= s.x + s.w + 0.5 && h.y + h.h <= s.y + s.h + 0.5;
    for (const Piece& a : p.pieces)
      if (!a.real && (a.start.w != h.w || a.start.h != h.h)) return 0;  // candidates look alike in size
    return inside ? kMissingPart : 0;
  }
  // Joined means at least two places, each touching another one; a single loose place turns the
  // whole puzzle into separate pieces.
  bool joined = places.size() > 1;
  for (size_t i = 0; i < places.size(); ++i) {
    int touching = 0;
    for (size_t j = 0; j < places.size(); ++j) touching += i != j && Touch(places[i], places[j]);
    joined = joined && touching >= 1;
  }
  if (!joined) {
    if (places.size() == 1 && distractors == 0) return kOne;
    if (distractors == 0) return kFew;
    // This also takes one place with one distractor, since kOne allows no distractor.
    return distractors == 1 ? kFewWithDistractor : 0;
  }
  if (places.size() == 2) return distractors == 0 ? kHalves : (distractors == 1 ? kHalvesWithDistractor : 0);
  if (places.size() == 4 && distractors == 0) return kQuarters;
  return 0;
}

}  // namespace

TEST(GeneratedCatalogue, EachBundleClimbsTheWholeLadderInOrder) {
  std::map<std::string, std::vector<int>> kinds;
  for (const Puzzle& p : Puzzles()) {
    int k = KindOf(p);
    EXPECT_NE(k, 0) << Id(p) << " is none of the seven kinds";
    EXPECT_EQ(p.scene->Difficulty, k) << Id(p);
    kinds[*p.scene->Bundle].push_back(k);
  }
  for (const auto& [bundle, seq] : kinds) {
    // Equal neighbours are fine, so 1, 1, 2, 3 passes and 2, 1 fails.
    EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end())) << bundle;
    for (int k = kOne; k <= kMissingPart; ++k)
      EXPECT_NE(std::find(seq.begin(), seq.end(), k), seq.end()) << bundle << " lacks kind " << k;
  }
}
