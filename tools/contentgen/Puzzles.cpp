// SPDX-License-Identifier: GPL-3.0-or-later
// The themed bundles of puzzles: pictures, catalogue records, thumbnails
// and one contact sheet per theme.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Gen.h"
#include "Layout.h"
#include "content/IRSceneContainer.h"

namespace contentgen {

namespace {

// Steps of the progression, one entry per puzzle of a bundle, with a variant
// number (how many pictures, pieces or candidates) for each.
struct StepPlan {
  // Picks the case in Build and the slot of used[] in MakePuzzles, and is written out as the
  // scene's Difficulty.
  int step;
  // Read in Build for steps 2 and 3 as the number of real pictures, and for step 7 as the number
  // of candidates including the right one. Step 1 is fixed at one picture; steps 4 to 6 carry 0.
  int variant;
};
// The position of an entry gives the puzzle number, which goes into the id and from there into the
// seed. Inserting an entry in the middle therefore renumbers and reseeds the puzzles after it. The
// size is also the stride by which MakePuzzles finds a theme's outputs.
const std::vector<StepPlan>& Progression() {
  static const std::vector<StepPlan> p = {{1, 1}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {3, 2},
                                          {3, 2}, {3, 3}, {3, 3}, {4, 0}, {4, 0}, {4, 0}, {5, 0}, {5, 0},
                                          {5, 0}, {6, 0}, {6, 0}, {6, 0}, {7, 2}, {7, 2}, {7, 3}, {7, 3}};
  return p;
}

// All that MakeOne needs, settled before the parallel run. The theme is borrowed, so the list
// behind Themes() has to outlive the plan.
struct PuzzlePlan {
  const Theme* theme;
  int number;  // 1-based inside the bundle
  StepPlan step;
  std::vector<std::string> emojiOrder;
  uint64_t seed;
  std::string id;
};

// Hands out pictures in order and never steps back, so a puzzle gets a code twice only if the
// order holds it twice. Both constructor arguments are kept by reference and must outlive the
// source.
class PictureSource {
 public:
  PictureSource(const Context& ctx, const std::vector<std::string>& order) : ctx_(ctx), order_(order) {}

  // Next picture from the order whose cropped shape fits: its short side at
  // least minSide (re-rendered larger when needed, long side at most maxSide)
  // and its long/short ratio at most maxAspect.
  Image Next(int size, int minSide, double maxAspect, int maxSide = 900, std::string* code = nullptr) {
    // The cursor moves on before the fit test, so a rejected picture is not tried again by this
    // source, even if a later call asks for less.
    while (cursor_ < order_.size()) {
      const std::string& c = order_[cursor_++];
      Image img = Fit(c, size, minSide, maxAspect, maxSide);
      if (img.Valid()) {
        if (code) *code = c;
        return img;
      }
    }
    throw std::runtime_error("no picture fits (size " + std::to_string(size) + ")");
  }
  Image Fit(const std::string& c, int size, int minSide, double maxAspect, int maxSide) {
    Image r = RenderSvg(EmojiFile(ctx_, c), size);
    PixRect b = AlphaBounds(r);
    // An empty Image means "does not fit" to Next. Leaving here also keeps lo above zero for the
    // divisions below.
    if (b.Empty()) return {};
    int lo = std::min(b.w, b.h), hi = std::max(b.w, b.h);
    if (static_cast<double>(hi) / lo > maxAspect) return {};
    if (lo < minSide) {
      // Scales the render size by the missing factor, plus 2 against rounding: size 600 with lo
      // 100 and minSide 150 gives 900 + 2 = 902, so the short side comes to about 150.3.
      int bigger = static_cast<int>(std::ceil(size * static_cast<double>(minSide) / lo)) + 2;
      // maxSide is checked on this enlarging path alone; a picture that is already big enough
      // skips it.
      if (static_cast<double>(hi) * bigger / size > maxSide) return {};
      r = RenderSvg(EmojiFile(ctx_, c), bigger);
      // The first bounds belong to the smaller render and would crop the new one wrongly.
      b = AlphaBounds(r);
    }
    return Crop(r, b);
  }

 private:
  const Context& ctx_;
  const std::vector<std::string>& order_;
  size_t cursor_ = 0;
};

// Shared by the shadows on the board and the hole in step 7, so both look alike.
const Rgba kShadow{0.12, 0.13, 0.28, 0.32};
const Rgba kOutline{1, 1, 1, 0.95};
const Rgba kOutlineFill{0.12, 0.13, 0.28, 0.12};

struct Mark {
  // Borrowed from pieceImgs or wholes of the same Built. Moving the Built keeps the vectors'
  // storage and so this pointer; a copy would still point into the source.
  const Image* img;
  double x, y;
  bool outline;
};
// In design pixels from the top-left corner of the group; DrawBoard adds groupX and groupY.
struct CutLine {
  double x0, y0, x1, y1;
};

// The result of Build. layout.pieces is read with the index of pieceImgs, so the two must stay in
// step.
struct Built {
  std::vector<Image> wholes;  // pictures shown only as outlines
  std::vector<Mark> marks;
  std::vector<CutLine> cuts;
  std::vector<Image> staticImgs;
  std::vector<Image> pieceImgs;
  Layout layout;
};

// Cuts a picture into halves along its longer side.
std::vector<PixRect> Halves(const Image& p) {
  // The second half takes the remainder, so no pixel is lost: width 301 gives 150 and 151. A
  // square counts as wide and is split left and right.
  if (p.w() >= p.h()) return {{0, 0, p.w() / 2, p.h()}, {p.w() / 2, 0, p.w() - p.w() / 2, p.h()}};
  return {{0, 0, p.w(), p.h() / 2}, {0, p.h() / 2, p.w(), p.h() - p.h() / 2}};
}

// Order is top-left, top-right, bottom-left, bottom-right; step 7 relies on it to take the same
// corner from different pictures. Odd sizes leave the extra pixel to the right and bottom.
std::vector<PixRect> Quarters(const Image& p) {
  int hw = p.w() / 2, hh = p.h() / 2;
  return {{0, 0, hw, hh}, {hw, 0, p.w() - hw, hh}, {0, hh, hw, p.h() - hh}, {hw, hh, p.w() - hw, p.h() - hh}};
}

// Prepares the images for the step, lets PlaceAll position them, then records the marks. The
// caller's rng serves the choices here first, then the layout, then the backdrop in MakeOne, so an
// extra draw changes what follows in that puzzle.
Built Build(const Context& ctx, const PuzzlePlan& plan, Rng& rng) {
  Built b;
  PictureSource src(ctx, plan.emojiOrder);
  const int minPiece = kMinPieceSide + 20;
  std::vector<PlaceItem> items;  // offsets inside the group
  // Keeps items and pieceImgs in the same order. The size has to be read before the image is
  // moved. Pieces that are not real have no target, and their callers pass offset 0, 0.
  auto addPiece = [&](Image img, bool real, double ox, double oy) {
    items.push_back({img.w(), img.h(), ox, oy, real});
    b.pieceImgs.push_back(std::move(img));
  };

  switch (plan.step.step) {
    case 1:
    case 2:
    case 3: {
      int reals = plan.step.step == 1 ? 1 : plan.step.variant;
      // More pictures means smaller ones: 600 for one, 440 for two, 390 for three. A step 3 puzzle
      // with variant 2 has two real pictures at 440 plus a distractor.
      int size = reals == 1 ? 600 : (reals == 2 ? 440 : 390);
      std::vector<Image> pics;
      for (int i = 0; i < reals; ++i) pics.push_back(src.Next(size, minPiece, 2.0));
      // Shadows in a row, or two over one for three pictures.
      double gap = 70;
      if (reals <= 2) {
        double x = 0;
        int rowH = 0;
        // Pictures are centred on the tallest: heights 300 and 400 give offsets 50 and 0.
        for (auto& p : pics) rowH = std::max(rowH, p.h());
        for (auto& p : pics) {
          double ox = x, oy = (rowH - p.h()) / 2.0;
          // Must come before the move below, which takes the picture's size away.
          x += p.w() + gap;
          addPiece(std::move(p), true, ox, oy);
        }
      } else {
        int top = std::max(pics[0].h(), pics[1].h());
        // Widths are saved before the moves. With 300, 350 and 400 the upper row is 300 + 70 + 350
        // = 720 wide, so the third picture starts at 160, centred below it.
        double w0 = pics[0].w(), w01 = w0 + gap + pics[1].w(), w2 = pics[2].w();
        double oy0 = (top - pics[0].h()) / 2.0, oy1 = (top - pics[1].h()) / 2.0;
        addPiece(std::move(pics[0]), true, 0, oy0);
        addPiece(std::move(pics[1]), true, w0 + gap, oy1);
        addPiece(std::move(pics[2]), true, (w01 - w2) / 2.0, top + gap);
      }
      if (plan.step.step == 3) {
        // Comes from the same source as the real pictures, which have already moved the cursor
        // past their own codes.
        Image d = src.Next(size, minPiece, 2.0);
        addPiece(std::move(d), false, 0, 0);
      }
      break;
    }
    case 4:
    case 5: {
      // Twice minPiece on the short side leaves either half at least minPiece in both directions.
      Image p = src.Next(640, 2 * minPiece, 1.9);
      auto hv = Halves(p);
      for (auto& r : hv) addPiece(Crop(p, r), true, r.x, r.y);
      // True when the halves lie side by side, so the cut runs from top to bottom.
      bool vertical = hv[0].x == 0 && hv[1].x > 0;
      if (vertical)
        b.cuts.push_back({p.w() / 2.0, 0, p.w() / 2.0, static_cast<double>(p.h())});
      else
        b.cuts.push_back({0, p.h() / 2.0, static_cast<double>(p.w()), p.h() / 2.0});
      if (plan.step.step == 5) {
        // The distractor is the matching half of another picture, cut the same way.
        for (;;) {
          Image q = src.Next(640, 2 * minPiece, 1.9);
          // A half cut the other way would stand out by its shape. The loop ends with a match or
          // with the exception Next throws when the order runs out.
          if ((q.w() >= q.h()) != vertical) continue;
          auto qh = Halves(q);
          addPiece(Crop(q, qh[rng.Int(0, 1)]), false, 0, 0);
          break;
        }
      }
      // Moved last, after the crops and cut lines have used it. The board's outline is drawn from
      // this copy.
      b.wholes.push_back(std::move(p));
      break;
    }
    case 6: {
      Image p = src.Next(680, 2 * minPiece, 1.4);
      for (auto& r : Quarters(p)) addPiece(Crop(p, r), true, r.x, r.y);
      b.cuts.push_back({p.w() / 2.0, 0, p.w() / 2.0, static_cast<double>(p.h())});
      b.cuts.push_back({0, p.h() / 2.0, static_cast<double>(p.w()), p.h() / 2.0});
      b.wholes.push_back(std::move(p));
      break;
    }
    case 7: {
      std::string code;
      Image p = src.Next(640, 2 * minPiece, 1.4, 900, &code);
      auto qs = Quarters(p);
      // Kept for the distractors too, which are cut from the same corner of their own pictures.
      int qi = rng.Int(0, 3);
      PixRect hole = qs[static_cast<size_t>(qi)];
      Image part = Crop(p, hole);
      // The picture with the part cut out and its shape left as a shadow.
      Image shown(p.w(), p.h());
      {
        Cr cr(shown);
        Blit(cr, p, 0, 0);
        // CLEAR makes the rectangle fully transparent. The operator has to go back to OVER before
        // the silhouette, which would otherwise erase instead of paint.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, hole.x, hole.y, hole.w, hole.h);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        Silhouette(cr, part, hole.x, hole.y, 1.0, kShadow);
      }
      b.staticImgs.push_back(std::move(shown));
      // Spans the whole picture at offset 0, 0, so the hole's offset is relative to it. It has no
      // entry in pieceImgs.
      items.push_back({p.w(), p.h(), 0, 0, false, true});  // the static itself
      Image look;
      Image flipped = FlipX(part);
      // A near-symmetric part looks the same when mirrored, so a difference of 14 or less falls
      // back to a hue shift. If that is also too close, look stays empty and the loop below
      // supplies another picture instead.
      if (MeanDiff(flipped, part) > 14) {
        look = std::move(flipped);
      } else {
        Image tinted = HueShift(part, 150);
        if (MeanDiff(tinted, part) > 14) look = std::move(tinted);
      }
      std::vector<std::pair<Image, bool>> cands;
      cands.emplace_back(std::move(part), true);
      if (look.Valid()) cands.emplace_back(std::move(look), false);
      // With variant 3 and a look-alike, one more picture is drawn; without a look-alike, two.
      while (static_cast<int>(cands.size()) < plan.step.variant) {
        Image q = src.Next(640, 2 * minPiece, 1.4);
        auto qq = Quarters(q);
        Image other = Crop(q, qq[static_cast<size_t>(qi)]);
        // Brought to the hole's exact size, so size does not tell the candidates apart.
        cands.emplace_back(Scaled(other, hole.w, hole.h), false);
      }
      for (auto& [img, real] : cands) addPiece(std::move(img), real, real ? hole.x : 0, real ? hole.y : 0);
      break;
    }
    default:
      throw std::runtime_error("unknown step");
  }

  b.layout = PlaceAll(items, rng);
  // Marks on the background: shadows for whole pictures, outlines for cut ones.
  if (plan.step.step <= 3) {
    for (size_t k = 0; k < b.pieceImgs.size(); ++k)
      if (b.layout.pieces[k].real)
        b.marks.push_back({&b.pieceImgs[k], b.layout.pieces[k].xt, b.layout.pieces[k].yt, false});
  } else if (plan.step.step <= 6) {
    b.marks.push_back({&b.wholes[0], b.layout.groupX, b.layout.groupY, true});
  }
  return b;
}

// The board of places (a soft card with the shadows, outlines and cut lines)
// is a picture of its own, at the backdrop's half resolution: the app grows
// the backdrop to cover any screen while the places keep their size and spot.
struct Board {
  Image img;
  double x = 0, y = 0;  // top-left in design pixels
};

Board DrawBoard(const Built& b) {
  const double s = 0.5;
  const Layout& L = b.layout;
  const double pad = 46;    // card around the places
  const double margin = 8;  // room for the card's edge line
  Board board;
  // Rounds down to an even number so the board starts on a whole pixel at half resolution: groupX
  // 401 gives 401 - 54 = 347, then 346, which is pixel 173.
  board.x = 2 * std::floor((L.groupX - pad - margin) / 2);
  board.y = 2 * std::floor((L.groupY - pad - margin) / 2);
  const int w = static_cast<int>(std::ceil((L.groupX + L.groupW + pad + margin - board.x) * s));
  const int h = static_cast<int>(std::ceil((L.groupY + L.groupH + pad + margin - board.y) * s));
  board.img = Image(w, h);
  Cr cr(board.img);
  // Lets the drawing below use absolute design coordinates times s.
  cairo_translate(cr, -board.x * s, -board.y * s);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.42);
  RoundedRect(cr, (L.groupX - pad) * s, (L.groupY - pad) * s, (L.groupW + 2 * pad) * s, (L.groupH + 2 * pad) * s,
              48 * s);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_set_line_width(cr, 5 * s);
  RoundedRect(cr, (L.groupX - pad) * s, (L.groupY - pad) * s, (L.groupW + 2 * pad) * s, (L.groupH + 2 * pad) * s,
              48 * s);
  cairo_stroke(cr);
  for (const Mark& m : b.marks) {
    if (m.outline)
      Outline(cr, *m.img, m.x * s, m.y * s, s, 5, kOutline, kOutlineFill);
    else
      Silhouette(cr, *m.img, m.x * s, m.y * s, s, kShadow);
  }
  // Seven pixels on and six off at this scale. The cuts share one path and one stroke; without
  // cuts nothing is drawn.
  double dash[] = {14 * s, 12 * s};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 4 * s);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  for (const CutLine& c : b.cuts) {
    cairo_move_to(cr, (L.groupX + c.x0) * s, (L.groupY + c.y0) * s);
    cairo_line_to(cr, (L.groupX + c.x1) * s, (L.groupY + c.y1) * s);
  }
  cairo_stroke(cr);
  return board;
}

struct Output {
  IRScene scene;
  Image thumb;
};

// Draws from its own Rng and writes files named after the plan's id, so the result does not hang
// on which task runs first.
Output MakeOne(const Context& ctx, const PuzzlePlan& plan) {
  Rng rng(plan.seed);
  Built b = Build(ctx, plan, rng);
  const Theme& t = *plan.theme;
  const std::string dir = "puzzles/" + t.slug + "/";
  const std::string base = dir + plan.id;

  // Half the design size; the sprite's scale of 2 brings it back to full size.
  Image bg(kDesignW / 2, kDesignH / 2);
  {
    Cr cr(bg);
    DrawBackdrop(cr, t, rng, bg.w(), bg.h());
  }
  WritePng(bg, ctx.out / (base + "_bg.png"));
  const Board board = DrawBoard(b);
  WritePng(board.img, ctx.out / (base + "_places.png"));

  Output o;
  IRScene& sc = o.scene;
  sc.Name = plan.id;
  sc.Difficulty = plan.step.step;
  sc.Bundle = t.bundle;
  sc.InsideBundleNum = std::to_string(plan.number);
  sc.SmX = static_cast<float>(b.layout.smx);
  sc.SmY = static_cast<float>(b.layout.smy);
  std::vector<IRSprite> sprites;
  IRSprite bgs;
  bgs.Name = "Background";
  bgs.Type = "background";
  bgs.File = base + "_bg.png";
  bgs.ScX = bgs.ScY = 2.0f;
  sprites.push_back(bgs);
  IRSprite places;
  places.Name = "Places";
  places.Type = "static";
  places.File = base + "_places.png";
  places.X = static_cast<float>(board.x);
  places.Y = static_cast<float>(board.y);
  places.ScX = places.ScY = 2.0f;
  sprites.push_back(places);
  for (size_t i = 0; i < b.staticImgs.size(); ++i) {
    IRSprite s;
    s.Name = "Static" + std::to_string(i + 1);
    s.Type = "static";
    s.File = base + "_s" + std::to_string(i + 1) + ".png";
    s.X = static_cast<float>(b.layout.groupX);
    s.Y = static_cast<float>(b.layout.groupY);
    // The record holds the path relative to ctx.out.
    WritePng(b.staticImgs[i], ctx.out / *s.File);
    sprites.push_back(s);
  }
  for (size_t i = 0; i < b.pieceImgs.size(); ++i) {
    const PiecePlace& pp = b.layout.pieces[i];
    IRSprite s;
    s.Name = "Piece" + std::to_string(i + 1);
    s.Type = "dynamic";
    s.File = base + "_p" + std::to_string(i + 1) + ".png";
    s.X = static_cast<float>(pp.x);
    s.Y = static_cast<float>(pp.y);
    // kNoPlace marks a distractor, which has no target.
    s.XT = pp.real ? static_cast<float>(pp.xt) : kNoPlace;
    s.YT = pp.real ? static_cast<float>(pp.yt) : kNoPlace;
    s.targetscale = static_cast<float>(TargetScaleFor(b.pieceImgs[i].w(), b.pieceImgs[i].h()));
    WritePng(b.pieceImgs[i], ctx.out / *s.File);
    sprites.push_back(s);
  }
  // Background, board, statics, then pieces: the same order in which the thumbnail is painted.
  sc.maIRSprites = std::move(sprites);

  // The thumbnail shows the finished puzzle.
  Image full(kDesignW / 2, kDesignH / 2);
  {
    Cr cr(full);
    Blit(cr, bg, 0, 0);
    Blit(cr, board.img, board.x / 2, board.y / 2);
    // Statics and pieces are full-size images, hence the 0.5; the backdrop and board are already
    // at half resolution.
    for (auto& s : b.staticImgs) Blit(cr, s, b.layout.groupX / 2, b.layout.groupY / 2, 0.5);
    for (size_t i = 0; i < b.pieceImgs.size(); ++i)
      if (b.layout.pieces[i].real) Blit(cr, b.pieceImgs[i], b.layout.pieces[i].xt / 2, b.layout.pieces[i].yt / 2, 0.5);
  }
  o.thumb = Scaled(full, kThumbW, kThumbH);
  // The optional preview shows the starting layout with the distractors, and a disc at the
  // mascot's spot whose radius is half the box at half resolution.
  if (!ctx.previews.empty()) {
    Image start(kDesignW / 2, kDesignH / 2);
    Cr cr(start);
    Blit(cr, bg, 0, 0);
    Blit(cr, board.img, board.x / 2, board.y / 2);
    for (auto& s : b.staticImgs) Blit(cr, s, b.layout.groupX / 2, b.layout.groupY / 2, 0.5);
    for (size_t i = 0; i < b.pieceImgs.size(); ++i)
      Blit(cr, b.pieceImgs[i], b.layout.pieces[i].x / 2, b.layout.pieces[i].y / 2, 0.5);
    cairo_set_source_rgba(cr, 1, 0.9, 0.2, 0.8);
    cairo_arc(cr, b.layout.smx / 2, b.layout.smy / 2, kMascotBox / 4, 0, 6.2832);
    cairo_fill(cr);
    WritePng(start, ctx.previews / (plan.id + ".png"));
  }
  WritePng(o.thumb, ctx.out / ("thumbnails/" + plan.id + ".png"));
  return o;
}

void ContactSheet(const Context& ctx, const Theme& t, const std::vector<Output>& outs, size_t first, size_t count) {
  const int cols = 6, pad = 24, head = 90;
  // Rounds up: 24 puzzles give 4 rows, 25 would give 5.
  int rows = static_cast<int>((count + cols - 1) / cols);
  Image sheet(cols * (kThumbW + pad) + pad, head + rows * (kThumbH + pad + 34) + pad);
  Cr cr(sheet);
  SetColor(cr, Mix(t.skyBottom, Hex(0xffffff), 0.6));
  cairo_paint(cr);
  cairo_set_source_rgba(cr, 0.2, 0.2, 0.3, 1);
  CentredText(cr, t.name + " (" + t.bundle + ")", sheet.w() / 2.0, head / 2.0, 48, true);
  for (size_t i = 0; i < count; ++i) {
    int c = static_cast<int>(i % cols), r = static_cast<int>(i / cols);
    double x = pad + c * (kThumbW + pad), y = head + r * (kThumbH + pad + 34);
    // Save and restore keep the clip to this tile. Clips intersect, so without them the captions
    // and later tiles would be cut away.
    cairo_save(cr);
    RoundedRect(cr, x, y, kThumbW, kThumbH, 18);
    cairo_clip(cr);
    Blit(cr, outs[first + i].thumb, x, y);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0.2, 0.2, 0.3, 1);
    CentredText(cr, std::to_string(i + 1) + " - step " + std::to_string(outs[first + i].scene.Difficulty),
                x + kThumbW / 2.0, y + kThumbH + 18, 22, false);
  }
  WritePng(sheet, ctx.out / ("contact-sheets/" + t.slug + ".png"));
}

}  // namespace

// Plans in sequence, renders in parallel, then collects in plan order, so scenes come out by theme
// and puzzle number whichever task ends first.
void MakePuzzles(const Context& ctx, std::vector<IRScene>& scenes) {
  std::vector<PuzzlePlan> plans;
  for (const Theme& t : Themes()) {
    // A copy, since it is reordered below. The theme needs at least one picture for begin() + 1 to
    // be valid.
    std::vector<std::string> order = t.emoji;
    Rng rng(ItemSeed(ctx.seed, "order/" + t.slug));
    // The theme's first picture opens the bundle; the rest come in a seeded order.
    std::vector<std::string> rest(order.begin() + 1, order.end());
    rng.Shuffle(rest);
    std::copy(rest.begin(), rest.end(), order.begin() + 1);
    size_t cursor = 0;
    int n = 0;
    for (const StepPlan& sp : Progression()) {
      ++n;
      PuzzlePlan p;
      p.theme = &t;
      p.number = n;
      p.step = sp;
      char id[64];
      std::snprintf(id, sizeof id, "%s_%02d", t.scenes.c_str(), n);
      p.id = id;
      p.seed = ItemSeed(ctx.seed, "puzzle/" + p.id);
      // Each puzzle starts at a new place in the theme's order, so pictures
      // vary from puzzle to puzzle; the whole list follows as fallback.
      for (size_t k = 0; k < order.size(); ++k) p.emojiOrder.push_back(order[(cursor + k) % order.size()]);
      // Advance by about as many pictures as the puzzle takes.
      const int used[] = {0, 1, sp.variant, sp.variant + 1, 1, 2, 1, std::max(1, sp.variant - 1)};
      // May run past the list; the modulo above wraps it. Puzzles 1 to 5 start at 0, 1, 2, 3 and
      // 5. Step 7 counts one less than its variant because the right part and its look-alike share
      // a picture.
      cursor += static_cast<size_t>(used[sp.step]);
      plans.push_back(std::move(p));
    }
  }
  // Sized up front so each task fills its own slot, with no lock and no reallocation during the
  // run.
  std::vector<Output> outs(plans.size());
  std::vector<std::function<void()>> tasks;
  // The index is captured by value, as the loop variable is gone when the task runs. The rest is
  // by reference, so RunParallel must not return before the tasks are done.
  for (size_t i = 0; i < plans.size(); ++i) tasks.push_back([&, i] { outs[i] = MakeOne(ctx, plans[i]); });
  RunParallel(ctx, tasks);
  size_t per = Progression().size();
  for (size_t ti = 0; ti < Themes().size(); ++ti) ContactSheet(ctx, Themes()[ti], outs, ti * per, per);
  // Moves the scenes out, so it follows the contact sheets, which still read them.
  for (auto& o : outs) scenes.push_back(std::move(o.scene));
}

}  // namespace contentgen
