// SPDX-License-Identifier: GPL-3.0-or-later
// Particle textures (white, tinted by each system's colours) and the ten
// transition effects shown between puzzles.
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>

#include "Gen.h"

namespace contentgen {

namespace {

using nlohmann::json;

// Draws the particle pictures with cairo and describes ten effects as JSON templates that refer to
// those pictures by name. MakeEffects runs the steps in order: Textures writes the PNG files, then
// each entry from Transitions goes to a file of its own. An entry starts from the defaults in
// System and overrides what differs. A picture name given to System must match one given to
// Texture, as nothing here compares them. Positions are in world units with y pointing up, so the
// screen spans 20.48 by 15.36 around the origin.
constexpr double kHalfW = 10.24;  // the design screen in world units, around the origin
constexpr double kHalfH = 7.68;

// Paints the whole surface, yet nothing shows beyond r, because cairo carries the last,
// transparent stop outwards. The context holds its own reference to the pattern once it is the
// source, so the one created here must be released.
void Glow(cairo_t* cr, double cx, double cy, double r, double a) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, a);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

void Texture(const Context& ctx, const std::string& name, int size, const std::function<void(cairo_t*, double)>& draw) {
  Image img(size, size);
  {
    // The inner block ends the drawing context before the image is written. The size goes to the
    // callback as a double so that shapes can be given as fractions of it.
    Cr cr(img);
    draw(cr, static_cast<double>(size));
  }
  WritePng(img, ctx.out / ("particles/" + name + ".png"));
}

void Textures(const Context& ctx) {
  const double pi = std::numbers::pi;
  Texture(ctx, "star", 128, [](cairo_t* cr, double s) {
    Glow(cr, s / 2, s / 2, s / 2, 0.35);
    StarPath(cr, s / 2, s / 2, 0.42 * s, 0.19 * s, 5, 0);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 0.05 * s);
    // The fill keeps the path so that the stroke can follow it. Half the line falls outside the
    // shape, 3.2 pixels at size 128, which rounds the points.
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
  });
  Texture(ctx, "sparkle", 96, [](cairo_t* cr, double s) {
    Glow(cr, s / 2, s / 2, s / 2, 0.5);
    StarPath(cr, s / 2, s / 2, 0.48 * s, 0.08 * s, 4, 0);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
  });
  Texture(ctx, "dot", 64, [](cairo_t* cr, double s) {
    cairo_pattern_t* p = cairo_pattern_create_radial(s / 2, s / 2, 0, s / 2, s / 2, s / 2);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  });
  Texture(ctx, "heart", 96, [](cairo_t* cr, double s) {
    HeartPath(cr, s / 2, s * 0.52, s * 0.95);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
  });
  Texture(ctx, "confetti", 64, [](cairo_t* cr, double s) {
    RoundedRect(cr, 0.3 * s, 0.12 * s, 0.4 * s, 0.76 * s, 0.08 * s);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
  });
  Texture(ctx, "bubble", 128, [pi](cairo_t* cr, double s) {
    // Stop offsets run between the two circles, not from the centre: 0.85 lies at 0.3 + 0.85 ×
    // 0.17, about 0.44 of the size. Inside the inner circle the first stop holds, so the middle
    // stays nearly clear.
    cairo_pattern_t* p = cairo_pattern_create_radial(s / 2, s / 2, 0.3 * s, s / 2, s / 2, 0.47 * s);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.08);
    cairo_pattern_add_color_stop_rgba(p, 0.85, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.9);
    cairo_set_source(cr, p);
    cairo_arc(cr, s / 2, s / 2, 0.47 * s, 0, 2 * pi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_save(cr);
    cairo_translate(cr, 0.35 * s, 0.3 * s);
    cairo_rotate(cr, -0.7);
    cairo_scale(cr, 0.11 * s, 0.06 * s);
    // A unit circle under the scaled transform gives a tilted ellipse. The restore before the fill
    // drops the transform but not the path, which cairo keeps outside its saved state.
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_restore(cr);
    cairo_fill(cr);
  });
  Texture(ctx, "petal", 64, [pi](cairo_t* cr, double s) {
    cairo_save(cr);
    cairo_translate(cr, s / 2, s / 2);
    cairo_rotate(cr, 0.5);
    cairo_scale(cr, 0.22 * s, 0.42 * s);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
  });
  Texture(ctx, "flower", 96, [pi](cairo_t* cr, double s) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    for (int k = 0; k < 5; ++k) {
      double a = k * 2 * pi / 5;
      cairo_arc(cr, s / 2 + 0.22 * s * std::cos(a), s / 2 + 0.22 * s * std::sin(a), 0.19 * s, 0, 2 * pi);
      // Filling inside the loop clears the path; otherwise the next arc would be joined to this
      // one by a line. The petals reach 0.22 + 0.19 = 0.41 of the size from the centre.
      cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 1);
    cairo_arc(cr, s / 2, s / 2, 0.12 * s, 0, 2 * pi);
    cairo_fill(cr);
  });
  Texture(ctx, "cloud", 128, [pi](cairo_t* cr, double s) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_arc(cr, 0.32 * s, 0.58 * s, 0.2 * s, 0, 2 * pi);
    cairo_fill(cr);
    cairo_arc(cr, 0.52 * s, 0.45 * s, 0.26 * s, 0, 2 * pi);
    cairo_fill(cr);
    cairo_arc(cr, 0.72 * s, 0.6 * s, 0.18 * s, 0, 2 * pi);
    cairo_fill(cr);
    // The box ends at 0.55 + 0.23 = 0.78, level with the bottoms of the two outer circles (0.58 +
    // 0.2 and 0.6 + 0.18), which gives the cloud a flat base.
    RoundedRect(cr, 0.32 * s, 0.55 * s, 0.42 * s, 0.23 * s, 0.1 * s);
    cairo_fill(cr);
  });
  Texture(ctx, "ring", 96, [pi](cairo_t* cr, double s) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 0.08 * s);
    cairo_arc(cr, s / 2, s / 2, 0.4 * s, 0, 2 * pi);
    cairo_stroke(cr);
  });
}

json Col(uint32_t rgb, double a = 1) {
  Rgba c = Hex(rgb, a);
  return {c.r, c.g, c.b, c.a};
}

// Starting from json::array() makes an empty list come out as [] and not null.
json Colors(std::initializer_list<uint32_t> l, double a = 1) {
  json j = json::array();
  for (uint32_t c : l) j.push_back(Col(c, a));
  return j;
}

// Fade in quickly, stay, fade out.
const json kFade = json::array(
    {json::array({1, 1, 1, 0}), json::array({1, 1, 1, 1}), json::array({1, 1, 1, 1}), json::array({1, 1, 1, 0})});

// The defaults emit nothing: the rate is 0 and there are no bursts, so each caller sets at least
// one of them. In this JSON library a braced list made up of pairs that start with a string
// becomes an object, and other lists become arrays: {{"kind", "point"}} is an object, {2.0, 3.0}
// an array.
json System(const std::string& picture) {
  return {{"type", "ParticleSystem"},
          {"picture", "particles/" + picture + ".png"},
          {"playOnAwake", false},
          {"duration", 4.0},
          {"loop", false},
          {"maxParticles", 600},
          {"space", "world"},
          {"rate", 0},
          {"bursts", json::array()},
          {"shape", {{"kind", "point"}}},
          {"lifetime", {2.0, 3.0}},
          {"speed", {1.0, 2.0}},
          {"direction", 90},
          {"spread", 360},
          {"gravity", {0.0, 0.0}},
          {"drag", 0},
          {"size", {0.3, 0.6}},
          {"spin", {0, 0}},
          {"startColors", Colors({0xffffff})},
          {"colorOverLife", kFade},
          {"sizeOverLife", {1, 1}},
          {"sortOrder", 10}};
}

// The explicit json::array keeps the components a list even though there is one element.
json Child(const std::string& name, double x, double y, json ps) {
  return {{"name", name}, {"position", {x, y, 0}}, {"components", json::array({ps})}};
}

// The u suffixes matter: auto deduces an initializer_list of unsigned values, the type Colors
// takes. Plain literals would make it a list of int, which does not convert.
const auto kRainbow = {0xff6b6bu, 0xffb84du, 0xffe066u, 0x6bd66bu, 0x5cc8ffu, 0xb28dffu, 0xff8fd1u};

// The order is part of the result, since MakeEffects numbers the files by position. An entry
// inserted in the middle would rename all that follow.
std::vector<json> Transitions() {
  std::vector<json> t;
  {  // 1: a shower of golden stars from the top
    json ps = System("star");
    ps["rate"] = 55;
    ps["shape"] = {{"kind", "box"}, {"size", {2 * kHalfW, 0.4}}};
    ps["lifetime"] = {3.0, 4.5};
    ps["speed"] = {2.5, 5.0};
    ps["direction"] = -90;
    ps["spread"] = 25;
    ps["gravity"] = {0.0, -1.5};
    ps["size"] = {0.35, 0.8};
    ps["spin"] = {-120, 120};
    ps["startColors"] = Colors({0xffd84d, 0xffe98a, 0xfff6cf, 0xffb84d});
    t.push_back({{"position", {0, kHalfH + 0.5, -4}}, {"components", json::array({ps})}});
  }
  {  // 2: bubbles rising from the bottom
    json ps = System("bubble");
    ps["rate"] = 38;
    ps["shape"] = {{"kind", "box"}, {"size", {2 * kHalfW, 0.4}}};
    ps["lifetime"] = {4.0, 5.5};
    ps["speed"] = {2.5, 4.5};
    // The direction stays at the default 90, which is straight up; the spread opens a cone around
    // it.
    ps["spread"] = 30;
    ps["size"] = {0.5, 1.3};
    ps["startColors"] = Colors({0xbfe8ff, 0xffd1ec, 0xd9ffe0, 0xffffff}, 0.85);
    ps["sizeOverLife"] = {0.8, 1.0, 1.1};
    t.push_back({{"position", {0, -kHalfH - 0.5, -4}}, {"components", json::array({ps})}});
  }
  {  // 3: a confetti pop from the middle
    json ps = System("confetti");
    // The rate stays 0, so all particles come from the two bursts: 160 + 110 = 270, under the
    // limit of 600.
    ps["bursts"] = json::array({{{"time", 0}, {"count", 160}}, {{"time", 0.7}, {"count", 110}}});
    ps["lifetime"] = {3.0, 4.5};
    ps["speed"] = {6.0, 13.0};
    ps["gravity"] = {0.0, -7.0};
    ps["drag"] = 1.4;
    ps["size"] = {0.25, 0.45};
    ps["spin"] = {-540, 540};
    ps["startColors"] = Colors(kRainbow);
    t.push_back({{"position", {0, 0, -4}}, {"components", json::array({ps})}});
  }
  {  // 4: hearts floating up
    json ps = System("heart");
    ps["rate"] = 30;
    ps["shape"] = {{"kind", "box"}, {"size", {2 * kHalfW, 0.4}}};
    ps["lifetime"] = {4.0, 5.5};
    ps["speed"] = {1.8, 3.4};
    ps["spread"] = 40;
    ps["size"] = {0.45, 0.9};
    ps["spin"] = {-40, 40};
    ps["startColors"] = Colors({0xff7aa8, 0xff9fc4, 0xe87aff, 0xff6b6b});
    t.push_back({{"position", {0, -kHalfH - 0.5, -4}}, {"components", json::array({ps})}});
  }
  {  // 5: twinkles all over the screen
    json ps = System("sparkle");
    ps["rate"] = 110;
    ps["shape"] = {{"kind", "box"}, {"size", {2 * kHalfW, 2 * kHalfH}}};
    ps["lifetime"] = {0.8, 1.6};
    ps["speed"] = {0.0, 0.3};
    ps["size"] = {0.4, 0.9};
    ps["spin"] = {-90, 90};
    ps["startColors"] = Colors({0xffffff, 0xfff3a0, 0xaee9ff, 0xffc8f0});
    // Growing from nothing and shrinking back, with hardly any speed, makes each one twinkle in
    // place.
    ps["sizeOverLife"] = {0.0, 1.0, 0.0};
    ps["blend"] = "additive";
    t.push_back({{"position", {0, 0, -4}}, {"components", json::array({ps})}});
  }
  {  // 6: flowers drifting down on a breeze
    json ps = System("flower");
    ps["rate"] = 34;
    // Six units wider than the screen and centred at x = -3, the box runs from -16.24 to 10.24.
    // The extra width lies on the left because the flowers drift to the right.
    ps["shape"] = {{"kind", "box"}, {"size", {2 * kHalfW + 6, 0.4}}};
    ps["lifetime"] = {5.0, 6.0};
    ps["speed"] = {1.5, 3.0};
    ps["direction"] = -70;
    ps["spread"] = 25;
    ps["gravity"] = {0.6, -0.6};
    ps["size"] = {0.4, 0.8};
    ps["spin"] = {-150, 150};
    ps["startColors"] = Colors({0xffb3c7, 0xfff0a0, 0xc9b3ff, 0xffffff});
    t.push_back({{"position", {-3, kHalfH + 0.5, -4}}, {"components", json::array({ps})}});
  }
  {  // 7: fireworks: rockets that burst into sparks
    json spark = System("dot");
    spark["bursts"] = json::array({{{"time", 0}, {"count", 60}}});
    spark["lifetime"] = {1.0, 1.6};
    spark["speed"] = {2.0, 5.0};
    spark["gravity"] = {0.0, -1.5};
    spark["drag"] = 1.0;
    spark["size"] = {0.2, 0.35};
    spark["duration"] = 0.1;
    spark["startColors"] = Colors(kRainbow);
    spark["blend"] = "additive";
    json ps = System("sparkle");
    ps["rate"] = 3.5;
    ps["duration"] = 3.5;
    // Four units narrower than the screen, so rockets start at least two units from the sides and
    // their sparks have room.
    ps["shape"] = {{"kind", "box"}, {"size", {2 * kHalfW - 4, 0.2}}};
    ps["lifetime"] = {1.0, 1.3};
    // The slowest, shortest-lived rocket climbs 9 - 3 = 6 units and the fastest, longest-lived
    // about 10.5, so from y = -7.68 they burst between about -1.7 and 2.9 when fired straight up.
    ps["speed"] = {9.0, 12.0};
    ps["spread"] = 16;
    ps["gravity"] = {0.0, -6.0};
    ps["size"] = {0.3, 0.4};
    ps["startColors"] = Colors({0xfff6cf});
    // The spark system is copied in here, so it must be complete by now; later changes to it would
    // not reach the rocket.
    ps["subEmitters"] = json::array({{{"trigger", "death"}, {"chance", 1}, {"emitter", spark}}});
    t.push_back({{"position", {0, -kHalfH, -4}}, {"components", json::array({ps})}});
  }
  {  // 8: rings of stars from the middle
    json ps = System("star");
    ps["bursts"] =
        json::array({{{"time", 0}, {"count", 48}}, {{"time", 1.0}, {"count", 48}}, {{"time", 2.0}, {"count", 48}}});
    ps["lifetime"] = {2.6, 2.8};
    // The narrow speed range keeps each burst a thin ring: after one second it lies 5.5 to 6 units
    // out, just as the next one starts.
    ps["speed"] = {5.5, 6.0};
    ps["size"] = {0.4, 0.55};
    ps["spin"] = {-90, 90};
    ps["startColors"] = Colors({0xffd84d, 0x8fd3ff, 0xff9fc4});
    ps["sizeOverLife"] = {0.4, 1.0, 0.6};
    t.push_back({{"position", {0, 0, -4}}, {"components", json::array({ps})}});
  }
  {  // 9: clouds drifting across, with twinkles among them
    json ps = System("cloud");
    ps["rate"] = 5;
    // A tall, thin box two units beyond the left edge. That is more than half the largest cloud
    // size of 3.0, so clouds come into view by moving and do not pop up on screen.
    ps["shape"] = {{"kind", "box"}, {"size", {0.4, 2 * kHalfH}}};
    ps["lifetime"] = {5.0, 6.0};
    ps["speed"] = {3.5, 5.5};
    ps["direction"] = 0;
    ps["spread"] = 6;
    ps["size"] = {1.6, 3.0};
    ps["startColors"] = Colors({0xffffff, 0xf1f7ff}, 0.9);
    json tw = System("sparkle");
    tw["rate"] = 50;
    tw["shape"] = {{"kind", "box"}, {"size", {2 * kHalfW, 2 * kHalfH}}};
    tw["lifetime"] = {0.8, 1.4};
    tw["speed"] = {0.0, 0.2};
    tw["size"] = {0.3, 0.7};
    tw["startColors"] = Colors({0xfff3a0, 0xffffff});
    tw["sizeOverLife"] = {0.0, 1.0, 0.0};
    tw["blend"] = "additive";
    // The child's offset cancels the parent's, -12.24 + 12.24 = 0, which centres the twinkles on
    // the screen. Change both together.
    t.push_back({{"position", {-kHalfW - 2, 0, -4}},
                 {"components", json::array({ps})},
                 {"children", json::array({Child("Twinkles", kHalfW + 2, 0, tw)})}});
  }
  {  // 10: two confetti cannons from the bottom corners
    auto cannon = [](double dir) {
      json ps = System("confetti");
      ps["rate"] = 45;
      ps["duration"] = 2.5;
      ps["bursts"] = json::array({{{"time", 0}, {"count", 60}}});
      ps["lifetime"] = {2.5, 3.5};
      ps["speed"] = {9.0, 14.0};
      ps["direction"] = dir;
      ps["spread"] = 30;
      ps["gravity"] = {0.0, -8.0};
      ps["drag"] = 0.8;
      ps["size"] = {0.25, 0.45};
      ps["spin"] = {-540, 540};
      ps["startColors"] = Colors(kRainbow);
      return ps;
    };
    json root = System("sparkle");
    root["bursts"] = json::array({{{"time", 0}, {"count", 24}}});
    root["shape"] = {{"kind", "circle"}, {"radius", 2.0}};
    root["lifetime"] = {1.0, 1.8};
    root["speed"] = {0.5, 1.5};
    root["startColors"] = Colors({0xfff3a0, 0xffffff});
    root["sizeOverLife"] = {0.0, 1.0, 0.0};
    // The directions mirror each other about straight up, 90 - 28 = 62 and 90 + 28 = 118, so both
    // cannons fire inwards from their corners.
    t.push_back({{"position", {0, 0, -4}},
                 {"components", json::array({root})},
                 {"children", json::array({Child("CannonLeft", -kHalfW + 0.5, -kHalfH + 0.5, cannon(62)),
                                           Child("CannonRight", kHalfW - 0.5, -kHalfH + 0.5, cannon(118))})}});
  }
  return t;
}

}  // namespace

// The pictures are written before FolderSheet is called for their folder, so keep that order.
void MakeEffects(const Context& ctx) {
  Textures(ctx);
  FolderSheet(ctx, "particles", "particles");
  fs::create_directories(ctx.out / "templates");
  std::vector<json> ts = Transitions();
  for (size_t i = 0; i < ts.size(); ++i) {
    std::string name = "ParticleSystem_Transition" + std::to_string(i + 1);
    json obj = {{"name", name}};
    // Entries carry no name of their own, so the merge keeps the one set above. The position in
    // the list starts at 0 and the file numbers at 1.
    obj.update(ts[i]);
    std::ofstream f(ctx.out / ("templates/" + name + ".json"));
    f << obj.dump(1) << "\n";
    if (!f) throw std::runtime_error("cannot write " + name);
  }
}

}  // namespace contentgen
