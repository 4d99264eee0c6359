// SPDX-License-Identifier: GPL-3.0-or-later
// Smilik, the mascot: a round smiley with arms, drawn frame by frame into one
// atlas, and the "SmileyPrefab" template that animates it.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

#include "Gen.h"

namespace contentgen {

namespace {

using nlohmann::json;

// Draws the mascot's poses with cairo, packs the trimmed pictures into one PNG and writes the JSON
// that plays them. States builds the table of animations: poses, play order, speed and events.
// MakeMascot walks that table twice in the same order, first to draw and trim, then to name the
// frames, so the n-th pose and the n-th packed picture must stay matched. DrawSmilik paints one
// pose from back to front with the help of Arm, Eye and Mouth. State names tie the atlas, the
// animations and the two templates together.
constexpr int kFrame = 200;            // atlas cell, pixels
constexpr double kR = 60;              // face radius in a cell
constexpr double kPixelsPerUnit = 80;  // 200 px -> 2.5 world units (250 design px)

enum class Eyes { Open, Half, Closed, Happy, Wink };
enum class Mouth { Smile, Open, Laugh, Frown, Oh, Hmm };
enum class Hand { Round, Thumb };

struct Pose {
  // In cell pixels, unlike the hands below, which are in face radii.
  double dy = 0;      // upwards is negative
  // The face is scaled by 1 + squash across and 1 - squash down, so 0.1 turns the radius of 60
  // into 66 by 54. Hands are not scaled.
  double squash = 0;  // > 0: wider and lower
  double tilt = 0;    // degrees
  Eyes eyes = Eyes::Open;
  Mouth mouth = Mouth::Smile;
  double lookX = 0, lookY = 0;  // pupils, -1..1
  // Hands relative to the face centre, in face radii (y downwards).
  double lx = -1.2, ly = 0.75, rx = 1.2, ry = 0.75;
  Hand rhand = Hand::Round;
  bool brows = false;  // raised brows (thinking, surprise)
  bool sad = false;    // sorry brows
};

const Rgba kSkin = Hex(0xffd23f);
const Rgba kSkinDark = Hex(0xf2a516);
const Rgba kLine = Hex(0xc9791a);
const Rgba kInk = Hex(0x5a3416);

// Strokes one curve twice, first 18 pixels wide in the line colour, then 12 wide in the skin
// shade, which leaves an outline of 3 pixels on both sides. Both control points are the same
// point, pushed outwards and a little down, so the arm bends like an elbow.
void Arm(cairo_t* cr, double sx, double sy, double hx, double hy, Hand hand, bool right) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  double mx = (sx + hx) / 2 + (right ? 1 : -1) * 0.18 * kR, my = (sy + hy) / 2 + 0.1 * kR;
  cairo_move_to(cr, sx, sy);
  cairo_curve_to(cr, mx, my, mx, my, hx, hy);
  SetColor(cr, kLine);
  cairo_set_line_width(cr, 0.3 * kR);
  // The path has to survive this stroke, as the narrower one below reuses it.
  cairo_stroke_preserve(cr);
  SetColor(cr, kSkinDark);
  cairo_set_line_width(cr, 0.2 * kR);
  cairo_stroke(cr);
  double hr = hand == Hand::Thumb ? 0.24 * kR : 0.2 * kR;
  // The thumb comes before the palm, so the palm's circle covers its lower end. Its outline is
  // again a larger shape under a smaller one.
  if (hand == Hand::Thumb) {
    SetColor(cr, kLine);
    RoundedRect(cr, hx - 0.14 * kR, hy - 0.66 * kR, 0.28 * kR, 0.62 * kR, 0.14 * kR);
    cairo_fill(cr);
    SetColor(cr, kSkin);
    RoundedRect(cr, hx - 0.1 * kR, hy - 0.62 * kR, 0.2 * kR, 0.56 * kR, 0.1 * kR);
    cairo_fill(cr);
  }
  cairo_arc(cr, hx, hy, hr, 0, 2 * std::numbers::pi);
  SetColor(cr, kSkin);
  cairo_fill_preserve(cr);
  SetColor(cr, kLine);
  cairo_set_line_width(cr, 0.05 * kR);
  cairo_stroke(cr);
}

void Eye(cairo_t* cr, double x, double y, Eyes e, const Pose& p, bool right) {
  SetColor(cr, kInk);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 0.07 * kR);
  // A wink is not a shape of its own: the right eye takes the happy arch and the left one stays
  // open.
  Eyes shown = (e == Eyes::Wink) ? (right ? Eyes::Happy : Eyes::Open) : e;
  if (shown == Eyes::Happy) {
    // Angles grow clockwise on screen because y points down, so 1.1 pi to 1.9 pi runs over the top
    // and gives an arch.
    cairo_arc(cr, x, y + 0.05 * kR, 0.11 * kR, std::numbers::pi * 1.1, std::numbers::pi * 1.9);
    cairo_stroke(cr);
    return;
  }
  if (shown == Eyes::Closed) {
    // Going backwards from 0.9 pi to 0.1 pi passes the bottom, so a closed lid sags where a happy
    // eye arches.
    cairo_arc_negative(cr, x, y - 0.04 * kR, 0.11 * kR, std::numbers::pi * 0.9, std::numbers::pi * 0.1);
    cairo_stroke(cr);
    return;
  }
  double open = shown == Eyes::Half ? 0.5 : 1.0;
  // The unit circle becomes an ellipse because its path is built under the scale. Restoring does
  // not drop the path, so the fill still finds it. A half open eye is 4.8 pixels in vertical
  // radius instead of 9.6.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, 0.11 * kR, 0.16 * kR * open);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  // The white glint shifts with the look direction, and sits lower in a half open eye so that it
  // stays inside.
  cairo_arc(cr, x + (0.035 + 0.03 * p.lookX) * kR, y - (0.06 * open - 0.03 * p.lookY) * kR, 0.04 * kR, 0,
            2 * std::numbers::pi);
  cairo_fill(cr);
}

// Draws around the face centre as origin, so the caller must have moved there first. From here on
// plain Mouth means this function, while Mouth:: still finds the enum, because lookup before ::
// skips functions.
void Mouth(cairo_t* cr, const Pose& p) {
  const double y = 0.32 * kR;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 0.07 * kR);
  SetColor(cr, kInk);
  switch (p.mouth) {
    case Mouth::Smile:
      cairo_arc(cr, 0, y - 0.2 * kR, 0.32 * kR, std::numbers::pi * 0.2, std::numbers::pi * 0.8);
      cairo_stroke(cr);
      break;
    case Mouth::Open:
    case Mouth::Laugh: {
      double w = p.mouth == Mouth::Laugh ? 0.4 : 0.34, d = p.mouth == Mouth::Laugh ? 0.34 : 0.28;
      cairo_move_to(cr, -w * kR, y - 0.06 * kR);
      // A curve with both control points at the same depth gets only three quarters of the way
      // there. The factor 1.4 makes up for it: with d = 0.34 the lowest point is about 0.34 radii
      // below y.
      cairo_curve_to(cr, -w * kR, y + d * kR * 1.4, w * kR, y + d * kR * 1.4, w * kR, y - 0.06 * kR);
      cairo_close_path(cr);
      SetColor(cr, Hex(0x8a2b2b));
      cairo_fill_preserve(cr);
      cairo_save(cr);
      cairo_clip_preserve(cr);
      SetColor(cr, Hex(0xff7a8a));
      cairo_arc(cr, 0, y + d * kR * 0.95, 0.2 * kR, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
      cairo_restore(cr);
      SetColor(cr, kInk);
      cairo_stroke(cr);
      break;
    }
    case Mouth::Frown:
      // The arc runs backwards over the top of a circle centred below the mouth, so the corners
      // hang down.
      cairo_arc_negative(cr, 0, y + 0.22 * kR, 0.24 * kR, -std::numbers::pi * 0.25, -std::numbers::pi * 0.75);
      cairo_stroke(cr);
      break;
    case Mouth::Oh:
      cairo_save(cr);
      cairo_translate(cr, 0, y + 0.06 * kR);
      cairo_scale(cr, 0.1 * kR, 0.13 * kR);
      cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
      cairo_restore(cr);
      SetColor(cr, Hex(0x8a2b2b));
      cairo_fill(cr);
      break;
    case Mouth::Hmm:
      cairo_move_to(cr, -0.16 * kR, y + 0.08 * kR);
      cairo_curve_to(cr, -0.05 * kR, y + 0.02 * kR, 0.08 * kR, y + 0.12 * kR, 0.2 * kR, y + 0.04 * kR);
      cairo_stroke(cr);
      break;
  }
}

// cx and cy give the face centre at rest. The outer save and restore leave the caller's transform
// as it was.
void DrawSmilik(cairo_t* cr, double cx, double cy, const Pose& p) {
  cairo_save(cr);
  // A soft ground shadow that shrinks as Smilik jumps.
  double lift = std::max(0.0, -p.dy) / 40.0;
  cairo_save(cr);
  // The shadow is placed from cy without dy, so it stays on the ground during a jump. At dy = -33
  // lift is 0.825 and the half width falls from 0.85 to about 0.6 radii.
  cairo_translate(cr, cx, cy + kR * 1.12);
  cairo_scale(cr, kR * (0.85 - 0.3 * lift), kR * 0.13 * (1 - 0.3 * lift));
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
  cairo_set_source_rgba(cr, 0.25, 0.2, 0.3, 0.18);
  cairo_fill(cr);

  // Moving before rotating makes the tilt turn about the face centre. Arms, face and hands all
  // follow this transform; the shadow above does not.
  cairo_translate(cr, cx, cy + p.dy);
  cairo_rotate(cr, p.tilt * std::numbers::pi / 180);
  double sx = 1 + p.squash, sy = 1 - p.squash;
  const double shoulderY = 0.25 * kR;
  // Arms behind the face, hands in front.
  Arm(cr, -0.85 * kR * sx, shoulderY, p.lx * kR, p.ly * kR, Hand::Round, false);
  Arm(cr, 0.85 * kR * sx, shoulderY, p.rx * kR, p.ry * kR, p.rhand, true);

  cairo_save(cr);
  // Shifts the squashed face so that its lowest point stays put. With squash 0.1 it moves 6 pixels
  // down and its vertical radius is 54, so the chin is still 60 below the centre. Without this a
  // crouch would lift off the ground.
  cairo_translate(cr, 0, kR * (1 - sy));
  cairo_scale(cr, sx, sy);
  // The inner circle is off centre, which puts the light spot at the upper left.
  cairo_pattern_t* g = cairo_pattern_create_radial(-0.3 * kR, -0.35 * kR, 0.1 * kR, 0, 0, kR);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.93, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0.6, kSkin.r, kSkin.g, kSkin.b);
  cairo_pattern_add_color_stop_rgb(g, 1, kSkinDark.r, kSkinDark.g, kSkinDark.b);
  cairo_arc(cr, 0, 0, kR, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  // The context holds its own reference to the pattern since cairo_set_source, so ours can be
  // given up here.
  cairo_pattern_destroy(g);
  SetColor(cr, kLine);
  cairo_set_line_width(cr, 0.06 * kR);
  cairo_stroke(cr);
  // Cheeks.
  cairo_set_source_rgba(cr, 1, 0.45, 0.45, 0.35);
  for (int s = -1; s <= 1; s += 2) {
    cairo_save(cr);
    cairo_translate(cr, s * 0.52 * kR, 0.2 * kR);
    cairo_scale(cr, 0.16 * kR, 0.1 * kR);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_fill(cr);
  }
  double ex = 0.3 * kR + 0.05 * p.lookX * kR, ey = -0.15 * kR + 0.05 * p.lookY * kR;
  Eye(cr, -ex + 0.05 * p.lookX * kR, ey, p.eyes, p, false);
  Eye(cr, ex + 0.05 * p.lookX * kR, ey, p.eyes, p, true);
  if (p.brows || p.sad) {
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 0.05 * kR);
    for (int s = -1; s <= 1; s += 2) {
      // With raised brows the right one sits 0.06 radii higher than the left, which gives a
      // quizzical look.
      double bx = s * 0.3 * kR, by = -0.43 * kR - (p.brows && s > 0 ? 0.06 * kR : 0);
      // Sorry brows lift the ends nearest the nose: the right end of the left brow and the left
      // end of the right brow.
      double inner = p.sad ? -0.06 * kR : 0.0;
      cairo_move_to(cr, bx - 0.1 * kR, by + (s < 0 ? 0 : inner));
      cairo_line_to(cr, bx + 0.1 * kR, by + (s < 0 ? inner : 0));
      cairo_stroke(cr);
    }
  }
  Mouth(cr, p);
  // Ends the squash but keeps the jump and tilt, the same frame in which the arms were drawn, so
  // the repeated hands land exactly on the first ones.
  cairo_restore(cr);

  // Hands that clap or sit in front of the face are drawn again on top.
  for (int s = -1; s <= 1; s += 2) {
    double hx = (s < 0 ? p.lx : p.rx) * kR, hy = (s < 0 ? p.ly : p.ry) * kR;
    // Clapping hands at 0.17 radii and the thinking hand at 0.35 pass this test, while resting
    // hands at 1.2 do not. The repeat is a plain round hand; thumb poses keep rx at 1.1 or more
    // and so stay out of it.
    if (std::abs(hx) < kR * 0.8 && std::abs(hy) < kR * 0.9) {
      cairo_arc(cr, hx, hy, 0.2 * kR, 0, 2 * std::numbers::pi);
      SetColor(cr, kSkin);
      cairo_fill_preserve(cr);
      SetColor(cr, kLine);
      cairo_set_line_width(cr, 0.05 * kR);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

// One animation. Poses are stored once and sequence may repeat them, so holding a picture costs no
// atlas space.
struct State {
  std::string name;
  std::vector<Pose> poses;    // unique frames, in order
  std::vector<int> sequence;  // frame indices played; empty: 0..n-1
  double fps = 12;
  bool loop = false;
  // The number counts steps of the played sequence, not poses: the thumbs-up has four poses and an
  // event at step 5.
  std::vector<std::pair<int, std::string>> events;
};

// Builds the table afresh on each call. MakeMascot looks for some of these names literally (the
// idle, yawn and asleep states), so renaming one here means changing it there too.
std::vector<State> States() {
  std::vector<State> s;
  const double pi = std::numbers::pi;
  {  // The rest pose: breathe gently, blink once every five seconds.
    State st{"Smiley_Idle_10-8", {}, {}, 12, true, {}};
    Pose open;
    Pose half = open;
    half.eyes = Eyes::Half;
    Pose closed = open;
    closed.eyes = Eyes::Closed;
    Pose in = open;
    in.squash = -0.025;
    in.dy = -1.5;
    Pose out = open;
    out.squash = 0.02;
    st.poses = {open, half, closed, in, out};
    // The blink: half, closed, closed, half.
    st.sequence = {1, 2, 2, 1};
    // Four rounds of twelve bring the count from 4 to 52, and the fifth is cut after eight steps.
    // It stops on the open pose, just before the blink comes round again.
    while (st.sequence.size() < 60) {
      for (int k : {0, 0, 0, 3, 3, 3, 0, 0, 0, 4, 4, 4})
        if (st.sequence.size() < 60) st.sequence.push_back(k);
    }
    s.push_back(st);
  }
  {
    State st{"Smiley_Correct-Answer_10-8", {}, {}, 12, false, {{0, "PlaySound_Correct"}}};
    for (int i = 0; i < 8; ++i) {
      Pose p;
      double t = i / 7.0;
      // Half a sine wave: on the ground in the first and last pose, almost 14 pixels up in the
      // middle two.
      p.dy = -14 * std::sin(pi * t);
      p.mouth = Mouth::Open;
      p.eyes = i >= 2 && i <= 5 ? Eyes::Happy : Eyes::Open;
      // Sine across and cosine down move the raised hand round a small ellipse, twice in the eight
      // poses.
      p.rx = 1.25 + 0.15 * std::sin(4 * pi * t);
      p.ry = -0.85 + 0.1 * std::cos(4 * pi * t);
      st.poses.push_back(p);
    }
    s.push_back(st);
  }
  {
    State st{"Smiley_Wrong-Answer_10-8", {}, {}, 12, false, {{0, "PlaySound_Incorrect"}}};
    for (int i = 0; i < 8; ++i) {
      Pose p;
      double t = i / 7.0;
      p.mouth = Mouth::Frown;
      p.sad = true;
      // One and a half swings that die away: about 7.5 degrees in the second pose and upright
      // again in the last.
      p.tilt = 9 * std::sin(3 * pi * t) * (1 - t);
      p.lookX = std::sin(3 * pi * t);
      p.lx = -1.3;
      p.ly = 0.55;
      p.rx = 1.3;
      p.ry = 0.55;
      st.poses.push_back(p);
    }
    s.push_back(st);
  }
  {
    State st{
        "Smiley_Finished-Puzzle_10-8", {}, {}, 12, false, {{1, "PlaySound_FinishedPuzzle"}, {8, "PlaySound_Fabulous"}}};
    // Both arrays are read with the same index. Poses 0 and 1 crouch, 2 to 8 are in the air with
    // the top at 5, and 9 lands in a squash.
    const double dys[] = {0, 0, -10, -22, -30, -33, -30, -22, -10, 0, 0, 0};
    const double sq[] = {0.06, 0.1, -0.05, -0.06, -0.04, 0, -0.04, -0.06, -0.05, 0.1, 0.05, 0};
    for (int i = 0; i < 12; ++i) {
      Pose p;
      p.dy = dys[i];
      p.squash = sq[i];
      bool air = i >= 2 && i <= 8;
      p.mouth = air ? Mouth::Laugh : Mouth::Open;
      p.eyes = air ? Eyes::Happy : Eyes::Open;
      p.lx = air ? -1.2 : -1.25;
      p.ly = air ? -0.95 : 0.6;
      // The arms mirror each other, so only the left one is set by hand.
      p.rx = -p.lx;
      p.ry = p.ly;
      st.poses.push_back(p);
    }
    // Two hops: the second starts from the crouch of the landing.
    for (int i = 0; i < 12; ++i) st.sequence.push_back(i);
    // Starting at 1 gives 23 steps in all and avoids standing up straight between the hops.
    for (int i = 1; i < 12; ++i) st.sequence.push_back(i);
    s.push_back(st);
  }
  {
    State st{"Smiley_Finished-Puzzle_Clapping",
             {},
             {},
             12,
             false,
             {{0, "PlaySound_FinishedPuzzle_Clapping"}, {7, "PlaySound_Fantastic"}}};
    Pose apart;
    apart.mouth = Mouth::Open;
    apart.lx = -0.75;
    apart.ly = 0.55;
    apart.rx = 0.75;
    apart.ry = 0.55;
    Pose together = apart;
    // The hand centres end up about 20 pixels apart with a radius of 12 each, so the hands overlap
    // as they meet.
    together.lx = -0.17;
    together.rx = 0.17;
    together.ly = together.ry = 0.5;
    together.eyes = Eyes::Happy;
    together.mouth = Mouth::Laugh;
    together.dy = -3;
    Pose mid = apart;
    mid.lx = -0.45;
    mid.rx = 0.45;
    st.poses = {apart, mid, together, mid};
    // Four claps of four steps, 16 in all. The way back out reuses the middle pose.
    for (int k = 0; k < 4; ++k)
      for (int f : {0, 1, 2, 1}) st.sequence.push_back(f);
    s.push_back(st);
  }
  {
    State st{"Smiley_Finished-Puzzle_DancingHands",
             {},
             {},
             12,
             false,
             {{0, "PlaySound_FinishedPuzzle_DancingHands"}, {9, "PlaySound_FinishedPuzzle_GoodJob"}}};
    for (int i = 0; i < 8; ++i) {
      Pose p;
      // Dividing by 8 rather than 7 stops one step short of the full turn, so the second round
      // joins on without showing a pose twice.
      double a = 2 * pi * i / 8;
      p.mouth = Mouth::Laugh;
      p.eyes = Eyes::Happy;
      p.tilt = 8 * std::sin(a);
      // The absolute value gives two small hops per round, one for each side he leans to.
      p.dy = -6 * std::abs(std::sin(a));
      p.lx = -1.25 + 0.15 * std::sin(a);
      p.ly = -0.6 + 0.45 * std::sin(a);
      p.rx = 1.25 + 0.15 * std::sin(a);
      // The opposite sign to the left hand: one hand rises while the other sinks.
      p.ry = -0.6 - 0.45 * std::sin(a);
      st.poses.push_back(p);
    }
    for (int k = 0; k < 2; ++k)
      for (int f = 0; f < 8; ++f) st.sequence.push_back(f);
    s.push_back(st);
  }
  {
    State st{"Smiley_Finished-Puzzle_ThumbsUp",
             {},
             {},
             12,
             false,
             {{0, "PlaySound_FinishedPuzzle"}, {5, "PlaySound_Fabulous"}}};
    for (int i = 0; i < 4; ++i) {
      Pose p;
      double t = i / 3.0;
      p.mouth = Mouth::Open;
      p.rx = 1.2 - 0.1 * t;
      // The hand rises from 0.75 to -0.35 radii, and the thumb appears for the last two poses.
      p.ry = 0.75 - 1.1 * t;
      p.rhand = i >= 2 ? Hand::Thumb : Hand::Round;
      p.eyes = i == 3 ? Eyes::Wink : Eyes::Open;
      p.dy = -4 * t;
      st.poses.push_back(p);
    }
    // The wink is held for seven steps, then the hand goes down the way it came. The event at step
    // 5 falls within the hold.
    st.sequence = {0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 2, 1};
    s.push_back(st);
  }
  {
    State st{"Smiley_Tapped_10-8", {}, {}, 12, false, {{0, "PlaySound_OnTap"}}};
    const double sq[] = {0.12, 0.04, -0.06, -0.02, 0.02};
    for (int i = 0; i < 5; ++i) {
      Pose p;
      p.squash = sq[i];
      p.mouth = Mouth::Laugh;
      p.eyes = Eyes::Happy;
      // Upright in the first pose, then -5, 5, -5, 5 degrees: a wobble after the squash.
      p.tilt = (i % 2 == 0 ? 5 : -5) * (i > 0 ? 1 : 0);
      p.lx = -1.0;
      p.ly = 0.45;
      p.rx = 1.0;
      p.ry = 0.45;
      st.poses.push_back(p);
    }
    st.sequence = {0, 1, 2, 3, 4, 3, 4, 3, 2, 1};
    s.push_back(st);
  }
  {
    State st{"Smiley_ThinkingStateStatic", {}, {}, 12, true, {}};
    Pose p;
    p.mouth = Mouth::Hmm;
    p.brows = true;
    p.lookX = -0.8;
    p.lookY = -0.8;
    // Puts the hand at the chin, close enough to the centre for DrawSmilik to paint it over the
    // face.
    p.rx = 0.35;
    p.ry = 0.78;
    st.poses.push_back(p);
    s.push_back(st);
  }
  {  // End of the day's play: a big stretch and yawn, then the eyes close.
    State st{"Smiley_Yawn", {}, {}, 8, false, {}};
    for (int i = 0; i < 6; ++i) {
      Pose p;
      // Rises from 0 to about 0.95 in the middle two poses and falls back to 0, so the arms go up
      // and come down again. The eyes do not follow it: they stay closed from pose 2 on.
      const double t = std::sin(pi * i / 5.0);
      p.mouth = i >= 1 && i <= 4 ? Mouth::Oh : Mouth::Smile;
      p.eyes = i <= 1 ? Eyes::Half : Eyes::Closed;
      p.dy = -6 * t;
      p.squash = -0.06 * t;
      p.lx = -1.2 - 0.1 * t;
      p.ly = 0.75 - 1.5 * t;
      p.rx = 1.2 + 0.1 * t;
      p.ry = 0.75 - 1.5 * t;
      st.poses.push_back(p);
    }
    // The fullest stretch is held for four of the nine steps.
    st.sequence = {0, 1, 2, 3, 3, 3, 3, 4, 5};
    s.push_back(st);
  }
  {  // Asleep: eyes shut, tilted, breathing slowly.
    State st{"Smiley_Asleep", {}, {}, 4, true, {}};
    for (int i = 0; i < 4; ++i) {
      Pose p;
      // Gives 0, 0.71, 1, 0.71. The next value would be 0 again, which is where the loop restarts,
      // so the breathing runs on smoothly.
      const double t = std::sin(pi * i / 4.0);
      p.eyes = Eyes::Closed;
      p.mouth = Mouth::Oh;
      p.tilt = 12;
      p.squash = 0.05 * t;
      p.lx = -1.1;
      p.ly = 0.9;
      p.rx = 1.1;
      p.ry = 0.9;
      st.poses.push_back(p);
    }
    s.push_back(st);
  }
  return s;
}

// Where each frame's picture went in the packed atlas.
struct Packed {
  Image picture;
  PixRect inCell;  // the picture's box relative to its cell (may reach past the cell)
  // Place in the atlas, filled in by PackShelves.
  int x = 0, y = 0;
};

// Shelves of pictures, tallest first, in the narrowest width of the least area.
std::pair<int, int> PackShelves(std::vector<Packed>& frames) {
  constexpr int kGap = 1;  // a transparent texel between pictures
  std::vector<size_t> order(frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices and leaves the frames where they are, since MakeMascot finds them by pose
  // number. The stable sort keeps equal heights in their first order, so the result is repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return frames[a].picture.h() > frames[b].picture.h(); });
  int widest = 0;
  for (auto& f : frames) widest = std::max(widest, f.picture.w());
  long bestArea = -1;
  int bestW = 0, bestH = 0;
  // Starting at the widest picture means that every picture fits on a shelf of its own.
  for (int width = widest; width <= 2048; width += 16) {  // 2048: within every GPU's limit
    int x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
      const Image& p = frames[i].picture;
      // The gap after the last picture on a shelf does not count: two pictures 100 wide fit in
      // 201. Testing x > 0 avoids opening a new shelf while the current one is empty.
      if (x > 0 && x + p.w() > width) {
        x = 0;
        y += shelf + kGap;
        shelf = 0;
      }
      x += p.w() + kGap;
      shelf = std::max(shelf, p.h());
    }
    const int height = y + shelf;
    const long area = static_cast<long>(width) * height;
    // Only a smaller area replaces the best, so the narrower width wins a tie.
    if (bestArea < 0 || area < bestArea) bestArea = area, bestW = width, bestH = height;
  }
  // Repeats the trial at the chosen width and now stores the positions. Its rules must match the
  // loop above, or pictures could end up outside the measured size.
  int x = 0, y = 0, shelf = 0;
  for (size_t i : order) {
    Packed& f = frames[i];
    if (x > 0 && x + f.picture.w() > bestW) {
      x = 0;
      y += shelf + kGap;
      shelf = 0;
    }
    f.x = x;
    f.y = y;
    x += f.picture.w() + kGap;
    shelf = std::max(shelf, f.picture.h());
  }
  return {bestW, bestH};
}

}  // namespace

// Writes the atlas picture, its frame table and two templates under ctx.out. The steps depend on
// each other: trimmed sizes are needed for packing, and packed positions for the frame table.
void MakeMascot(const Context& ctx) {
  std::vector<State> states = States();
  // Each pose is drawn where its cell of the old 8-column grid was, on a
  // canvas of that grid with room past its far edges and no clip (raised
  // arms reach past a cell), so its pixels are the very ones the grid had;
  // then it is trimmed to what it covers. The atlas keeps where each
  // picture sits in its cell, so the frames draw exactly as whole cells.
  constexpr int kPad = 80;
  size_t total = 0;
  for (auto& st : states) total += st.poses.size();
  const int cols = 8;
  // Rounds up: 65 poses need 9 rows, so the canvas is 1680 by 1880 pixels.
  const int rows = static_cast<int>((total + cols - 1) / cols);
  std::vector<Packed> packed;
  size_t at = 0;
  for (auto& st : states) {
    for (const Pose& pose : st.poses) {
      // Pose 10 belongs to column 2, row 1, so its cell starts at (400, 200).
      const int x = static_cast<int>(at % cols) * kFrame, y = static_cast<int>(at / cols) * kFrame;
      ++at;
      Image canvas(cols * kFrame + kPad, rows * kFrame + kPad);
      {
        Cr cr(canvas);
        // The 18 pixels put the face below the cell's middle and leave more room above for jumps
        // and raised arms.
        DrawSmilik(cr, x + kFrame / 2.0, y + kFrame / 2.0 + 18, pose);
      }
      PixRect box = AlphaBounds(canvas, 0);
      // A pose that draws nothing still gets a picture of one pixel, so the numbering of poses and
      // pictures stays in step.
      if (box.Empty()) box = {x, y, 1, 1};
      // A picture that touches the canvas border may have been cut off there, so this stops the
      // run. The spare room lies only to the right and below; poses in the first row or column
      // have none above or to the left.
      if (box.x == 0 || box.y == 0 || box.x + box.w == canvas.w() || box.y + box.h == canvas.h())
        throw std::runtime_error("a mascot pose reaches past its drawing canvas");
      Packed f;
      f.picture = Crop(canvas, box);
      // Can be negative: a hand reaching 10 pixels past the left side of its cell gives x = -10.
      f.inCell = {box.x - x, box.y - y, box.w, box.h};
      packed.push_back(std::move(f));
    }
  }
  const auto [width, height] = PackShelves(packed);
  Image atlas(width, height);
  {
    Cr cr(atlas);
    // Copies colour and alpha as they are instead of blending them. The rectangle below confines
    // each copy to its own place.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (const Packed& f : packed) {
      cairo_set_source_surface(cr, f.picture.surface(), f.x, f.y);
      cairo_rectangle(cr, f.x, f.y, f.picture.w(), f.picture.h());
      cairo_fill(cr);
    }
  }
  json frames = json::object();
  json jstates = json::array();
  // Runs on across the states, in the same order in which the drawing loop filled packed.
  size_t cell = 0;
  for (auto& st : states) {
    std::vector<std::string> names;
    for (size_t i = 0; i < st.poses.size(); ++i, ++cell) {
      const Packed& f = packed[cell];
      std::string name = st.name + "_" + std::to_string(i);
      // Place and size in the atlas, then the offset within the cell, then the full cell size,
      // from which the untrimmed frame can be rebuilt.
      frames[name] = {f.x, f.y, f.picture.w(), f.picture.h(), f.inCell.x, f.inCell.y, kFrame, kFrame};
      names.push_back(name);
    }
    json seq = json::array();
    // Without a sequence the poses play once through in order. Otherwise each index must be below
    // the state's pose count, as the lookup does not check it.
    if (st.sequence.empty())
      for (auto& n : names) seq.push_back(n);
    else
      for (int k : st.sequence) seq.push_back(names[static_cast<size_t>(k)]);
    json js = {{"name", st.name}, {"frames", seq}, {"fps", st.fps}, {"loop", st.loop}};
    // The yawn does not go back to the rest pose: Smilik stays asleep.
    if (st.name == "Smiley_Yawn") js["next"] = "Smiley_Asleep";
    json ev = json::array();
    for (auto& [fr, call] : st.events) ev.push_back({{"frame", fr}, {"call", call}});
    js["events"] = ev;
    jstates.push_back(js);
  }
  WritePng(atlas, ctx.out / "mascot/smilik.png");
  json atlasJson = {
      {"image", "mascot/smilik.png"}, {"frames", frames}, {"pivot", {0.5, 0.5}}, {"pixelsPerUnit", kPixelsPerUnit}};
  fs::create_directories(ctx.out / "atlases");
  std::ofstream(ctx.out / "atlases/smilik.json") << atlasJson.dump(1) << "\n";

  // The puzzle screen's Smilik has the nine states; the sleepy two belong to the night screen.
  json prefabStates = json::array();
  json sleepyStates = json::array();
  for (const auto& js : jstates) {
    // Sorts by name, so a new state goes to the puzzle screen unless it is added here.
    const bool sleepy = js["name"] == "Smiley_Yawn" || js["name"] == "Smiley_Asleep";
    (sleepy ? sleepyStates : prefabStates).push_back(js);
  }
  json animator = {
      {"type", "Animator"}, {"atlas", "atlases/smilik"}, {"rest", "Smiley_Idle_10-8"}, {"states", prefabStates}};
  json events = {{"type", "SmilikEvents"},
                 {"audioClipsmilikCorrectAnswer", "sounds/smilik_correct"},
                 {"audioClipsmilikWrongAnswer", "sounds/smilik_wrong"},
                 {"audioClipsmilik_OnTap", "sounds/smilik_tap"},
                 {"audioClipsmilik_uhaa", "sounds/smilik_uhaa"},
                 {"audioClipsmilik_DancingHands", "sounds/smilik_dancinghands"},
                 {"audioClipsmilik_Clapping", "sounds/smilik_clapping"},
                 {"audioClipsmilik_Amazing", "sounds/smilik_amazing"},
                 {"audioClipsmilik_Fabulous", "sounds/smilik_fabulous"},
                 {"audioClipsmilik_Fantastic", "sounds/smilik_fantastic"},
                 {"audioClipsmilik_GoodWork", "sounds/smilik_goodwork"},
                 {"audioClipsmilik_GreatJob", "sounds/smilik_greatjob"},
                 {"audioClipsmilik_IamProudOfYou", "sounds/smilik_iamproudofyou"},
                 {"audioClipsmilik_Impressive", "sounds/smilik_impressive"},
                 {"audioClipsmilik_NiceWork", "sounds/smilik_nicework"},
                 {"audioClipsmilik_outstanding", "sounds/smilik_outstanding"},
                 {"audioClipsmilik_ThatWasFun", "sounds/smilik_thatwasfun"}};
  // A brace list becomes a JSON object only if all its elements are pairs that start with a
  // string. The components are whole objects, so they come out as an array, and so do the bare
  // numbers of pivot and position.
  json prefab = {{"name", "SmileyPrefab"},
                 {"tag", "Smilik"},
                 {"position", {0, 0, 0}},
                 {"components",
                  {{{"type", "SpriteRenderer"},
                    {"picture", "mascot/smilik.png"},
                    {"pivot", {0.5, 0.5}},
                    {"pixelsPerUnit", kPixelsPerUnit}},
                   animator,
                   events}}};
  fs::create_directories(ctx.out / "templates");
  std::ofstream(ctx.out / "templates/SmileyPrefab.json") << prefab.dump(1) << "\n";

  // The night screen's Smilik: the same atlas, only yawning and asleep.
  json sleepy = {
      {"name", "SmilikSleepy"},
      {"position", {0, 0, 0}},
      {"components",
       {{{"type", "SpriteRenderer"},
         {"picture", "mascot/smilik.png"},
         {"pivot", {0.5, 0.5}},
         {"pixelsPerUnit", kPixelsPerUnit}},
        {{"type", "Animator"}, {"atlas", "atlases/smilik"}, {"rest", "Smiley_Asleep"}, {"states", sleepyStates}}}}};
  // This template has no SmilikEvents component; the yawning and sleeping states carry no events
  // that would call one.
  std::ofstream(ctx.out / "templates/SmilikSleepy.json") << sleepy.dump(1) << "\n";
}

}  // namespace contentgen
