// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <cmath>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <stdexcept>
#include <thread>

#include "Gen.h"

namespace contentgen {

// Holds the theme table, the record of picture files used, the worker pool and the painted
// backdrops that the content generator draws on. LoadThemes checks the JSON table and publishes it
// for Themes, and DrawBackdrop later picks the painter a theme names from one map. The painters
// work back to front on a cairo canvas, with sizes mostly given as fractions of width and height,
// and take their variety from the Rng passed in. The order of those draws is therefore part of the
// result. ItemSeed gives each named item its own repeatable seed, and RunParallel runs tasks on
// threads, so the picture record is locked while the theme table must be loaded first.
uint64_t ItemSeed(uint64_t seed, const std::string& name) {
  // FNV-1a over the name, mixed with the run seed (splitmix64 finaliser).
  uint64_t h = 1469598103934665603ull;
  // The bytes are read as unsigned so that names with non-ASCII letters hash the same whether or
  // not char is signed. The multiplication is meant to wrap at 64 bits.
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  // The run seed is spread over all 64 bits before mixing, so neighbouring seeds such as 1 and 2
  // give unrelated results for one name.
  uint64_t z = h + seed * 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

namespace {
// Not guarded by a lock, so LoadThemes has to finish before other threads call Themes.
std::vector<Theme> g_themes;

// Reads a colour written as hexadecimal digits, with or without 0x. A missing key, or text that
// does not start as a number, such as one with a leading #, throws.
Rgba HexText(const nlohmann::json& row, const char* key) {
  const std::string text = row.at("colours").at(key).get<std::string>();
  return Hex(static_cast<uint32_t>(std::stoul(text, nullptr, 16)));
}
}  // namespace

// Collects and checks every row in a local list first, so a bad table throws and leaves the themes
// loaded earlier untouched.
void LoadThemes(const fs::path& table) {
  std::ifstream in(table);
  if (!in) throw std::runtime_error("cannot read the theme table " + table.string());
  // Malformed JSON throws here, with the parser's own message.
  const nlohmann::json doc = nlohmann::json::parse(in);
  std::vector<Theme> themes;
  std::set<std::string> bundles, slugs;
  for (const auto& row : doc.at("themes")) {
    Theme t;
    t.bundle = row.at("bundle").get<std::string>();
    t.slug = row.at("slug").get<std::string>();
    t.name = row.at("name").get<std::string>();
    // Falls back to the theme's name, which must therefore be read before this line.
    t.scenes = row.value("scenes", t.name);
    t.hero = row.at("hero").get<std::string>();
    t.emoji = row.at("pictures").get<std::vector<std::string>>();
    t.backdrop = row.at("backdrop").get<std::string>();
    t.playtime = row.at("playtime").at("pictures").get<std::string>();
    t.skyTop = HexText(row, "skyTop");
    t.skyBottom = HexText(row, "skyBottom");
    t.ground = HexText(row, "ground");
    t.accent = HexText(row, "accent");
    // insert reports false in second when the value was already there, which is how a duplicate
    // shows up. Bundles and slugs must each be unique on their own.
    if (!bundles.insert(t.bundle).second) throw std::runtime_error("the theme table has bundle " + t.bundle + " twice");
    if (!slugs.insert(t.slug).second) throw std::runtime_error("the theme table has the slug " + t.slug + " twice");
    if (t.emoji.empty()) throw std::runtime_error("theme " + t.slug + " has no pictures");
    // Checked at load time so a misspelt backdrop stops the run at once instead of when the first
    // picture is drawn.
    if (!HasBackdrop(t.backdrop)) throw std::runtime_error("theme " + t.slug + ": no backdrop \"" + t.backdrop + "\"");
    themes.push_back(std::move(t));
  }
  g_themes = std::move(themes);
}

// Returns the live table, not a copy: another LoadThemes call would invalidate references to its
// elements.
const std::vector<Theme>& Themes() { return g_themes; }

namespace {
// Guards g_used, because EmojiFile may be called from several tasks at once.
std::mutex g_usedMutex;
std::set<std::string> g_used;
}  // namespace

// Builds the path of a picture and notes its name as used. It does not look whether the file
// exists, so the name is recorded either way.
fs::path EmojiFile(const Context& ctx, const std::string& code) {
  {
    std::lock_guard<std::mutex> lock(g_usedMutex);
    g_used.insert(code + ".svg");
  }
  return ctx.emoji / (code + ".svg");
}

// Returns a sorted copy without duplicates, as the set keeps it. It is complete only once the
// tasks that call EmojiFile have finished.
std::vector<std::string> PictureSetFilesUsed() {
  std::lock_guard<std::mutex> lock(g_usedMutex);
  return {g_used.begin(), g_used.end()};
}

// Runs all tasks on a few threads and returns when every one has ended. Tasks may run in any order
// and at the same time, so none may rely on another's result.
void RunParallel(const Context& ctx, const std::vector<std::function<void()>>& tasks) {
  std::atomic<size_t> next{0};
  std::mutex m;
  std::exception_ptr failure;
  auto worker = [&] {
    for (;;) {
      // The atomic increment gives each index to exactly one worker. The counter runs past the end
      // by one per worker, and that is how each of them learns to stop.
      size_t i = next++;
      if (i >= tasks.size()) return;
      try {
        tasks[i]();
      } catch (...) {
        std::lock_guard<std::mutex> lock(m);
        // Only the first exception is kept; later ones are dropped and the remaining tasks still
        // run.
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  // A job count of zero or less still gives one worker, so the tasks are never silently skipped.
  for (int i = 0; i < std::max(1, ctx.jobs); ++i) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  // Read without the lock because all workers have been joined by now.
  if (failure) std::rethrow_exception(failure);
}

namespace {

// Both colours are painted fully opaque, so this belongs at the start of a backdrop: it covers
// whatever was there.
void VerticalGradient(cairo_t* cr, int w, int h, const Rgba& top, const Rgba& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, 1);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this gives up only ours.
  cairo_pattern_destroy(p);
}

void Cloud(cairo_t* cr, double x, double y, double s, double alpha) {
  // One path, painted through a group, so overlapping puffs do not double up.
  cairo_push_group(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, 0.5 * s, 0, 2 * std::numbers::pi);
  // Without a new sub-path, cairo would draw a straight line from the end of one circle to the
  // start of the next.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + 0.55 * s, y - 0.2 * s, 0.6 * s, 0, 2 * std::numbers::pi);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + 1.15 * s, y, 0.45 * s, 0, 2 * std::numbers::pi);
  RoundedRect(cr, x, y - 0.05 * s, 1.15 * s, 0.5 * s, 0.2 * s);
  // The winding rule keeps the areas where the circles overlap filled; the even-odd rule would cut
  // holes there.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  // The alpha is applied once to the finished shape. The cloud reaches from x - 0.5 s to x + 1.6
  // s, so it is about 2.1 s wide.
  cairo_paint_with_alpha(cr, alpha);
}

// n clouds of a size (fractions of w) at heights (fractions of h), drawn
// one by one: the order of a call's arguments is the compiler's, and the
// pictures must not depend on it (GCC's order, last argument first, is kept).
struct CloudSpread {
  int n;
  // Limits for the random size, height and right-hand position, then the opacity. The left limit
  // for x is fixed in Clouds. Callers fill these by position, so the order of the fields matters.
  double sizeLo, sizeHi, yLo, yHi, xHi, alpha;
};
void Clouds(cairo_t* cr, Rng& rng, int w, int h, const CloudSpread& c) {
  for (int i = 0; i < c.n; ++i) {
    const double size = rng.Uniform(c.sizeLo, c.sizeHi) * w;
    const double y = rng.Uniform(c.yLo, c.yHi) * h;
    // Starting slightly below zero lets a cloud be cut off by the left edge.
    const double x = rng.Uniform(-0.05, c.xHi) * w;
    Cloud(cr, x, y, size, c.alpha);
  }
}

// A soft band of hills along the bottom.
void Hills(cairo_t* cr, Rng& rng, int w, int h, double base, double amp, const Rgba& c) {
  // Here base is the middle height of the ridge in pixels, counted downwards, and the two waves
  // together move it by at most 1.35 times amp. With base 0.72 h and amp 0.04 h the ridge stays
  // between 0.666 h and 0.774 h.
  SetColor(cr, c);
  cairo_move_to(cr, 0, h);
  // Declarators in one declaration are evaluated from left to right, so phase is always drawn
  // before f.
  double phase = rng.Uniform(0, 6.28), f = rng.Uniform(1.2, 2.2);
  // Steps of 8 pixels are fine enough for such long waves to look smooth.
  for (int x = 0; x <= w; x += 8) {
    double t = static_cast<double>(x) / w;
    cairo_line_to(cr, x,
                  base + amp * std::sin(phase + t * f * std::numbers::pi) + 0.35 * amp * std::sin(phase * 2 + t * 5.0));
  }
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void SpaceBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  // Soft nebula glows.
  for (int i = 0; i < 3; ++i) {
    double x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(0.25, 0.45) * w;
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    Rgba c = i == 0 ? Hex(0x7d6bd1) : (i == 1 ? Hex(0x4f86c6) : Hex(0xc36bb0));
    // The glow fades to fully transparent at radius r and stays so beyond it, so painting the
    // whole canvas tints only the circle.
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.28);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  }
  for (int i = 0; i < 70; ++i) {
    // Dividing by 1024 makes the sizes pixels on a canvas 1024 wide: a radius of 2 there becomes 4
    // at a width of 2048.
    double x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(0.6, 2.2) * w / 1024.0;
    cairo_set_source_rgba(cr, 1, 1, 0.92, rng.Uniform(0.35, 0.85));
    cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  }
  for (int i = 0; i < 5; ++i) {
    double x = rng.Uniform(0, w), y = rng.Uniform(0, h);
    cairo_set_source_rgba(cr, 1, 0.95, 0.7, 0.55);
    StarPath(cr, x, y, 7.0 * w / 1024, 2.5 * w / 1024, 4, 0);
    cairo_fill(cr);
  }
  // A big calm planet peeking in from a bottom corner.
  bool left = rng.Chance(0.5);
  // The centre lies just outside a side edge and below the bottom, so only part of the disc shows.
  double px = left ? -0.02 * w : 1.02 * w, py = 1.05 * h, pr = 0.2 * w;
  // The small inner circle sits up and to the left of the centre, which makes the planet look lit
  // from there.
  cairo_pattern_t* p = cairo_pattern_create_radial(px - pr * 0.3, py - pr * 0.4, pr * 0.1, px, py, pr);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.62, 0.55, 0.92, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.36, 0.3, 0.66, 1);
  cairo_set_source(cr, p);
  cairo_arc(cr, px, py, pr, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_save(cr);
  cairo_translate(cr, px, py);
  // Squashes the circle below into a flat ring. The stroke happens under the same scale, so the
  // line is 0.035 w thick at the sides but only 0.28 of that at the front and back.
  cairo_scale(cr, 1.0, 0.28);
  cairo_set_line_width(cr, 0.035 * w);
  cairo_set_source_rgba(cr, 0.95, 0.8, 0.55, 0.55);
  cairo_arc(cr, 0, 0, pr * 1.45, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void MeadowBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  double sx = rng.Uniform(0.1, 0.9) * w;
  cairo_pattern_t* p = cairo_pattern_create_radial(sx, 0.1 * h, 0, sx, 0.1 * h, 0.16 * w);
  // Three stops give a bright core, a softer halo from about a third of the radius, and nothing at
  // the rim.
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.7, 0.9);
  cairo_pattern_add_color_stop_rgba(p, 0.35, 1, 0.93, 0.6, 0.6);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.93, 0.6, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  Clouds(cr, rng, w, h, {4, 0.05, 0.09, 0.08, 0.35, 0.9, 0.75});
  // The far hills come first and paler; the nearer ones are painted over them in the full ground
  // colour.
  Hills(cr, rng, w, h, 0.72 * h, 0.04 * h, Mix(t.ground, Hex(0xffffff), 0.35));
  Hills(cr, rng, w, h, 0.82 * h, 0.03 * h, t.ground);
  for (int i = 0; i < 26; ++i) {
    double x = rng.Uniform(0, w), y = rng.Uniform(0.86, 0.98) * h;
    Rgba c = i % 3 == 0 ? Hex(0xffffff, 0.8) : (i % 3 == 1 ? Hex(0xffe07a, 0.8) : Hex(0xffb3c7, 0.8));
    SetColor(cr, c);
    for (int k = 0; k < 5; ++k) {
      double a = k * 2 * std::numbers::pi / 5;
      // Five petals, 72 degrees apart. Each is filled on its own, so their half-transparent
      // overlaps come out a little denser.
      cairo_arc(cr, x + 4.0 * std::cos(a) * w / 1024, y + 4.0 * std::sin(a) * w / 1024, 3.0 * w / 1024, 0,
                2 * std::numbers::pi);
      cairo_fill(cr);
    }
  }
}

void PlayroomBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  // The two sky colours are swapped here: skyBottom goes at the top of the wall.
  VerticalGradient(cr, w, h, t.skyBottom, t.skyTop);
  double dot = 0.012 * w;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
  double off = rng.Uniform(0, 0.08 * w);
  // Rows are as far apart as the dots within a row, both measured from the width, so the pattern
  // stays even on any canvas shape.
  for (double y = 0.05 * h; y < 0.78 * h; y += 0.08 * w)
    for (double x = off; x < w; x += 0.08 * w) {
      // Odd rows shift by half a dot spacing. At 1024 by 768 the first row has y = 38.4, and 38.4
      // / 81.92 truncates to row 0; the next, at about 120.3, is row 1 and shifts.
      cairo_arc(cr, x + (static_cast<int>(y / (0.08 * w)) % 2) * 0.04 * w, y, dot, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
    }
  // Bunting along the top.
  const Rgba flags[] = {Hex(0xff9fb2), Hex(0xffd36e), Hex(0x8fd3ff), Hex(0xa7e39a)};
  for (int i = 0; i < 12; ++i) {
    // Twelve equal slots of about 0.083 w, each with a flag 0.07 w wide in its middle, which
    // leaves a small gap between flags.
    double x = (i + 0.5) * w / 12.0;
    SetColor(cr, Mix(flags[i % 4], Hex(0xffffff), 0.15));
    cairo_move_to(cr, x - 0.035 * w, 0.02 * h);
    cairo_line_to(cr, x + 0.035 * w, 0.02 * h);
    cairo_line_to(cr, x, 0.1 * h);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  SetColor(cr, t.ground);
  cairo_rectangle(cr, 0, 0.8 * h, w, 0.2 * h);
  cairo_fill(cr);
  SetColor(cr, Mix(t.ground, Hex(0x000000), 0.08));
  for (double x = 0; x < w; x += 0.12 * w) {
    cairo_rectangle(cr, x, 0.8 * h, 2.0 * w / 1024, 0.2 * h);
    cairo_fill(cr);
  }
  // The strip runs from 0.79 h to 0.802 h and is drawn last, so it covers the seam between wall
  // and floor.
  SetColor(cr, Hex(0xffffff, 0.5));
  cairo_rectangle(cr, 0, 0.79 * h, w, 0.012 * h);
  cairo_fill(cr);
}

void JungleBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  // The cone and the puffs above it share this centre, which stays far enough from the sides to
  // keep the summit in view.
  double vx = rng.Uniform(0.15, 0.85) * w;
  SetColor(cr, Hex(0xd9a98a, 0.7));
  cairo_move_to(cr, vx - 0.25 * w, 0.75 * h);
  cairo_line_to(cr, vx - 0.05 * w, 0.42 * h);
  cairo_line_to(cr, vx + 0.05 * w, 0.42 * h);
  cairo_line_to(cr, vx + 0.25 * w, 0.75 * h);
  cairo_close_path(cr);
  cairo_fill(cr);
  for (int i = 0; i < 3; ++i) {
    // Each puff is higher, wider and fainter than the one before: opacity goes 0.55, 0.43, 0.31.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55 - 0.12 * i);
    cairo_arc(cr, vx + (i - 1) * 0.03 * w, 0.36 * h - i * 0.06 * h, 0.03 * w + i * 0.012 * w, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  }
  Hills(cr, rng, w, h, 0.7 * h, 0.05 * h, Mix(t.ground, Hex(0xffffff), 0.3));
  Hills(cr, rng, w, h, 0.82 * h, 0.035 * h, t.ground);
  // Fern fronds at the edges.
  for (int side = 0; side < 2; ++side) {
    double bx = side == 0 ? 0.02 * w : 0.98 * w;
    for (int k = 0; k < 3; ++k) {
      cairo_save(cr);
      cairo_translate(cr, bx, h);
      // Fronds lean inwards by 0.25, 0.5 and 0.75 radians; the sign mirrors them on the right-hand
      // side.
      cairo_rotate(cr, (side == 0 ? 1 : -1) * (0.25 + 0.25 * k));
      SetColor(cr, Mix(t.ground, Hex(0x2f6b3a), 0.35));
      // In these units the circle below spans from 0 up to -1, so it becomes a leaf 0.22 h long
      // whose foot stays at the turning point.
      cairo_scale(cr, 0.035 * w, 0.22 * h);
      cairo_arc(cr, 0, -0.5, 0.5, 0, 2 * std::numbers::pi);
      cairo_restore(cr);
      cairo_fill(cr);
    }
  }
}

void KitchenBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
  cairo_set_line_width(cr, 2.0 * w / 1024);
  double tile = 0.07 * w, off = rng.Uniform(0, tile);
  for (double x = off; x < w; x += tile) {
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x, 0.74 * h);
  }
  for (double y = tile * 0.5; y < 0.74 * h; y += tile) {
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, w, y);
  }
  // The whole grid is one stroke, so the half-transparent lines do not get brighter where they
  // cross.
  cairo_stroke(cr);
  // A checked tablecloth along the bottom.
  double top = 0.76 * h;
  SetColor(cr, Hex(0xffffff));
  cairo_rectangle(cr, 0, top, w, h - top);
  cairo_fill(cr);
  double c = 0.05 * w;
  SetColor(cr, Mix(t.ground, Hex(0xffffff), 0.1));
  for (int i = 0; i * c < w; ++i)
    for (int j = 0; top + j * c < h; ++j)
      if ((i + j) % 2 == 0) {
        cairo_rectangle(cr, i * c, top + j * c, c, c);
        cairo_fill(cr);
      }
  SetColor(cr, Mix(t.ground, Hex(0xffffff), 0.55));
  for (int i = 0; i * c < w; ++i)
    if (i % 2 == 1) {
      cairo_rectangle(cr, i * c, top, c, h - top);
      cairo_fill(cr);
    }
  // A faint dark strip along the cloth's upper edge, laid over the finished pattern.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
  cairo_rectangle(cr, 0, top, w, 0.012 * h);
  cairo_fill(cr);
}

void StreetBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  Clouds(cr, rng, w, h, {5, 0.045, 0.08, 0.06, 0.4, 0.92, 0.8});
  // Far town silhouettes.
  double x = 0;
  while (x < w) {
    double bw = rng.Uniform(0.05, 0.1) * w, bh = rng.Uniform(0.08, 0.2) * h;
    SetColor(cr, Hex(0xc9e4f0, 0.9));
    // The width is cut by 4 pixels to leave a gap between houses, and the extra 10 pixels of
    // height push the rounded lower corners under the ground painted next.
    RoundedRect(cr, x, 0.7 * h - bh, bw - 4, bh + 10, 6);
    cairo_fill(cr);
    x += bw;
  }
  SetColor(cr, t.ground);
  cairo_rectangle(cr, 0, 0.7 * h, w, 0.3 * h);
  cairo_fill(cr);
  SetColor(cr, Hex(0x9aa5b1));
  cairo_rectangle(cr, 0, 0.84 * h, w, 0.12 * h);
  cairo_fill(cr);
  SetColor(cr, Hex(0xffffff, 0.85));
  // Dashes and gaps are both 0.06 w. The random start shifts the whole row of markings.
  for (double dx = rng.Uniform(0, 0.1 * w); dx < w; dx += 0.12 * w) {
    RoundedRect(cr, dx, 0.895 * h, 0.06 * w, 0.012 * h, 3);
    cairo_fill(cr);
  }
}

// A beach: pale sky, a light sea with soft wave lines, wide sand. Kept light so
// blue and grey sea creatures stand out wherever a piece lies.
void SeaBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  Clouds(cr, rng, w, h, {3, 0.05, 0.08, 0.06, 0.22, 0.9, 0.7});
  const double seaTop = 0.36 * h, sandTop = 0.7 * h;
  SetColor(cr, Mix(t.accent, Hex(0xffffff), 0.55));
  // The water reaches 0.02 h below sandTop because the sand's edge dips under that line; without
  // the overlap the sky would show through.
  cairo_rectangle(cr, 0, seaTop, w, sandTop - seaTop + 0.02 * h);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
  cairo_set_line_width(cr, 3.0 * w / 1024);
  for (int row = 0; row < 4; ++row) {
    const double y = seaTop + (row + 0.6) * (sandTop - seaTop) / 4.5;
    const double phase = rng.Uniform(0, 0.1 * w);
    // Starts up to one wave to the left of the canvas, so every row reaches the left edge whatever
    // its phase.
    for (double x = -phase; x < w; x += 0.1 * w) {
      cairo_move_to(cr, x, y);
      cairo_curve_to(cr, x + 0.025 * w, y - 0.012 * h, x + 0.05 * w, y - 0.012 * h, x + 0.075 * w, y);
    }
    cairo_stroke(cr);
  }
  // The sand's edge in one soft curve.
  SetColor(cr, t.ground);
  cairo_move_to(cr, 0, h);
  cairo_line_to(cr, 0, sandTop + 0.02 * h);
  cairo_curve_to(cr, 0.3 * w, sandTop - 0.03 * h, 0.7 * w, sandTop + 0.05 * h, w, sandTop);
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  cairo_fill(cr);
  SetColor(cr, Mix(t.ground, Hex(0x8a6a3a), 0.18));
  for (int i = 0; i < 40; ++i) {
    // One draw at a time: the order of a call's arguments differs between
    // compilers, and the sand must be the same whichever built the generator.
    const double r = rng.Uniform(1.0, 2.5) * w / 1024;
    // The upper limit keeps the grains clear of the curved edge of the sand.
    const double y = rng.Uniform(sandTop + 0.06 * h, h);
    const double x = rng.Uniform(0, w);
    cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  }
}

// A farmyard: sky and hills, a red barn at one side, a wooden fence in front.
void FarmBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  Clouds(cr, rng, w, h, {4, 0.05, 0.08, 0.06, 0.3, 0.9, 0.75});
  Hills(cr, rng, w, h, 0.66 * h, 0.05 * h, Mix(t.ground, Hex(0xffffff), 0.35));
  const bool left = rng.Chance(0.5);
  // The two positions mirror each other, each leaving 0.04 w to the nearer side. The foot of the
  // walls is at 0.7 h.
  const double bw = 0.16 * w, bh = 0.2 * h, bx = left ? 0.04 * w : 0.8 * w, by = 0.7 * h - bh;
  SetColor(cr, t.accent);
  cairo_rectangle(cr, bx, by, bw, bh);
  cairo_fill(cr);
  SetColor(cr, Mix(t.accent, Hex(0x000000), 0.2));
  cairo_move_to(cr, bx - 0.015 * w, by);
  cairo_line_to(cr, bx + bw / 2, by - 0.1 * h);
  cairo_line_to(cr, bx + bw + 0.015 * w, by);
  cairo_close_path(cr);
  cairo_fill(cr);
  SetColor(cr, Hex(0xffffff, 0.9));
  const double dw = bw * 0.4, dh = bh * 0.6, dx = bx + (bw - dw) / 2, dy = by + bh - dh;
  cairo_set_line_width(cr, 3.0 * w / 1024);
  // The door's frame and its two diagonals form one path, drawn by the single stroke below.
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_move_to(cr, dx, dy);
  cairo_line_to(cr, dx + dw, dy + dh);
  cairo_move_to(cr, dx + dw, dy);
  cairo_line_to(cr, dx, dy + dh);
  cairo_stroke(cr);
  Hills(cr, rng, w, h, 0.8 * h, 0.03 * h, t.ground);
  // The fence: posts and two rails.
  SetColor(cr, Hex(0xc89b6d));
  // The first post is placed at random within 0.05 w, less than the post spacing of 0.07 w, so no
  // wide gap opens at the left.
  for (double x = rng.Uniform(0, 0.05 * w); x < w; x += 0.07 * w) {
    RoundedRect(cr, x, 0.8 * h, 0.014 * w, 0.09 * h, 3);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 0.82 * h, w, 0.012 * h);
  cairo_rectangle(cr, 0, 0.86 * h, w, 0.012 * h);
  cairo_fill(cr);
}

// A little stage: warm light, curtains at the sides, a wooden floor, notes.
void StageBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  cairo_pattern_t* p = cairo_pattern_create_radial(0.5 * w, 0.15 * h, 0, 0.5 * w, 0.15 * h, 0.5 * w);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.9, 0.6);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 0.9, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  // Notes float softly in the air.
  for (int i = 0; i < 7; ++i) {
    // Three declarators, drawn in the order x, y, s; merging them into a call's arguments would
    // leave that order open.
    const double x = rng.Uniform(0.12, 0.88) * w, y = rng.Uniform(0.08, 0.6) * h, s = rng.Uniform(0.012, 0.02) * w;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1.25, 1.0);
    cairo_arc(cr, 0, 0, s, 0, 2 * std::numbers::pi);
    // Undoes the stretch before filling. The path keeps its oval shape because cairo stores points
    // already transformed.
    cairo_restore(cr);
    cairo_fill(cr);
    // The stem overlaps the right end of the head, which reaches 1.25 s from its centre, so the
    // two join without a gap.
    cairo_rectangle(cr, x + 1.05 * s, y - 3.2 * s, 0.3 * s, 3.2 * s);
    cairo_fill(cr);
  }
  // Curtains: a few folds a side.
  for (int side = 0; side < 2; ++side) {
    for (int k = 0; k < 4; ++k) {
      const double fw = 0.03 * w;
      // Folds are counted inwards from their own edge, so four of them cover 0.12 w on each side.
      const double x = side == 0 ? k * fw : w - (k + 1) * fw;
      SetColor(cr, Mix(t.accent, Hex(k % 2 ? 0x000000 : 0xffffff), 0.12));
      cairo_move_to(cr, x, 0);
      cairo_line_to(cr, x + fw, 0);
      // Both long edges curve in to a tip at 0.76 h, just above the floor. The factors 0.6 and 1.4
      // bend the folds differently on the two sides.
      cairo_curve_to(cr, x + fw, 0.4 * h, x + fw * (side == 0 ? 0.6 : 1.4), 0.75 * h, x + fw * 0.5, 0.76 * h);
      cairo_curve_to(cr, x, 0.6 * h, x, 0.3 * h, x, 0);
      cairo_fill(cr);
    }
  }
  SetColor(cr, Mix(t.accent, Hex(0x000000), 0.1));
  // Painted after the folds so that one band covers their tops.
  cairo_rectangle(cr, 0, 0, w, 0.045 * h);
  cairo_fill(cr);
  // The floor's boards.
  SetColor(cr, t.ground);
  cairo_rectangle(cr, 0, 0.78 * h, w, 0.22 * h);
  cairo_fill(cr);
  SetColor(cr, Mix(t.ground, Hex(0x000000), 0.1));
  for (double y = 0.78 * h; y < h; y += 0.055 * h) {
    cairo_rectangle(cr, 0, y, w, 2.0 * w / 1024);
    cairo_fill(cr);
  }
}

// A garden: a white picket fence across the middle, flowers in the grass.
void GardenBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  const double sx = rng.Uniform(0.1, 0.9) * w;
  SetColor(cr, Hex(0xfff3a6, 0.85));
  cairo_arc(cr, sx, 0.12 * h, 0.05 * w, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  // A paler lawn starts behind the fence, whose feet at 0.64 h stand on it; the darker foreground
  // follows from 0.7 h.
  SetColor(cr, Mix(t.ground, Hex(0xffffff), 0.3));
  cairo_rectangle(cr, 0, 0.62 * h, w, 0.38 * h);
  cairo_fill(cr);
  SetColor(cr, Hex(0xffffff, 0.95));
  // Pickets are 0.03 w wide and repeat every 0.05 w, leaving gaps of 0.02 w.
  for (double x = rng.Uniform(0, 0.04 * w); x < w; x += 0.05 * w) {
    cairo_move_to(cr, x, 0.64 * h);
    cairo_line_to(cr, x, 0.5 * h);
    cairo_line_to(cr, x + 0.015 * w, 0.48 * h);
    cairo_line_to(cr, x + 0.03 * w, 0.5 * h);
    cairo_line_to(cr, x + 0.03 * w, 0.64 * h);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 0.54 * h, w, 0.015 * h);
  cairo_fill(cr);
  SetColor(cr, t.ground);
  cairo_rectangle(cr, 0, 0.7 * h, w, 0.3 * h);
  cairo_fill(cr);
  // Tulips along the front.
  const Rgba petals[] = {Hex(0xff7b9c), Hex(0xffd34d), Hex(0xb48cff), Hex(0xff9f5a)};
  for (int i = 0; i < 14; ++i) {
    // One tulip per fourteenth of the width, moved only within the middle of its slot, so the
    // flowers look scattered but never pile up or leave the canvas.
    const double x = (i + rng.Uniform(0.2, 0.8)) * w / 14.0, y = rng.Uniform(0.8, 0.95) * h;
    const double s = 0.012 * w;
    SetColor(cr, Mix(t.ground, Hex(0x2f6b3a), 0.4));
    // The stem is painted first so that the flower head covers its upper end.
    cairo_rectangle(cr, x - 1.5 * w / 1024, y, 3.0 * w / 1024, 0.06 * h);
    cairo_fill(cr);
    SetColor(cr, Mix(petals[i % 4], Hex(0xffffff), 0.15));
    cairo_move_to(cr, x - s, y - s);
    cairo_line_to(cr, x - 0.5 * s, y - 0.3 * s);
    cairo_line_to(cr, x, y - s);
    cairo_line_to(cr, x + 0.5 * s, y - 0.3 * s);
    cairo_line_to(cr, x + s, y - s);
    cairo_curve_to(cr, x + s, y + 0.6 * s, x - s, y + 0.6 * s, x - s, y - s);
    cairo_fill(cr);
  }
}

// A room: a striped wall with a window, a skirting board and a wooden floor.
void RoomBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  for (double x = rng.Uniform(0, 0.06 * w); x < w; x += 0.06 * w) {
    cairo_rectangle(cr, x, 0, 0.025 * w, 0.74 * h);
    cairo_fill(cr);
  }
  // At most 0.65 w plus the width of 0.2 w, so the window always fits within the wall.
  const double wx = rng.Uniform(0.15, 0.65) * w, wy = 0.1 * h, ww = 0.2 * w, wh = 0.28 * h;
  SetColor(cr, Hex(0xffffff));
  // A white panel 8 pixels larger on each side; the sky painted over its middle leaves the rest as
  // the frame.
  RoundedRect(cr, wx - 8, wy - 8, ww + 16, wh + 16, 10);
  cairo_fill(cr);
  // Gradient coordinates belong to the canvas, not the shape, so they must follow the window's top
  // and bottom.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, wy, 0, wy + wh);
  cairo_pattern_add_color_stop_rgba(sky, 0, 0.6, 0.82, 0.98, 1);
  cairo_pattern_add_color_stop_rgba(sky, 1, 0.85, 0.94, 1, 1);
  cairo_set_source(cr, sky);
  cairo_rectangle(cr, wx, wy, ww, wh);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  SetColor(cr, Hex(0xffffff));
  cairo_rectangle(cr, wx + ww / 2 - 4, wy, 8, wh);
  cairo_rectangle(cr, wx, wy + wh / 2 - 4, ww, 8);
  cairo_fill(cr);
  SetColor(cr, Hex(0xffffff, 0.9));
  cairo_rectangle(cr, 0, 0.74 * h, w, 0.03 * h);
  cairo_fill(cr);
  SetColor(cr, t.ground);
  cairo_rectangle(cr, 0, 0.77 * h, w, 0.23 * h);
  cairo_fill(cr);
  SetColor(cr, Mix(t.ground, Hex(0x000000), 0.09));
  for (double x = rng.Uniform(0, 0.1 * w); x < w; x += 0.11 * w) {
    cairo_rectangle(cr, x, 0.77 * h, 2.0 * w / 1024, 0.23 * h);
    cairo_fill(cr);
  }
  // A round rug in front.
  SetColor(cr, Mix(t.accent, Hex(0xffffff), 0.45));
  cairo_save(cr);
  // With a radius of 0.2 w the rug stays between 0.1 w and 0.9 w. This is the only draw in the
  // call, so argument order does not affect it.
  cairo_translate(cr, rng.Uniform(0.3, 0.7) * w, 0.9 * h);
  cairo_scale(cr, 1.0, 0.22);
  cairo_arc(cr, 0, 0, 0.2 * w, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
  cairo_fill(cr);
}

// Open sky: a mid blue that keeps white clouds visible, sun rays in a corner,
// a faint rainbow and low green hills.
void SkyBackdrop(cairo_t* cr, const Theme& t, Rng& rng, int w, int h) {
  VerticalGradient(cr, w, h, t.skyTop, t.skyBottom);
  const bool left = rng.Chance(0.5);
  const double sx = left ? 0.06 * w : 0.94 * w, sy = 0.08 * h;
  cairo_set_source_rgba(cr, 1, 0.95, 0.6, 0.25);
  for (int k = 0; k < 12; ++k) {
    // Twelve rays, 30 degrees apart and 0.16 radians wide. Those pointing off the canvas are
    // simply cut off.
    const double a = k * std::numbers::pi / 6;
    cairo_move_to(cr, sx, sy);
    cairo_line_to(cr, sx + 0.35 * w * std::cos(a - 0.08), sy + 0.35 * w * std::sin(a - 0.08));
    cairo_line_to(cr, sx + 0.35 * w * std::cos(a + 0.08), sy + 0.35 * w * std::sin(a + 0.08));
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  SetColor(cr, Hex(0xffe066));
  cairo_arc(cr, sx, sy, 0.06 * w, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  const Rgba bands[] = {Hex(0xff8a8a), Hex(0xffc46b), Hex(0xfff07a), Hex(0x9be38f), Hex(0x8fc8ff), Hex(0xc3a3ff)};
  // The line width equals the step between the radii below, so the bands touch without gaps or
  // overlaps. Change both together.
  cairo_set_line_width(cr, 0.014 * w);
  for (int i = 0; i < 6; ++i) {
    SetColor(cr, Mix(bands[i], Hex(0xffffff), 0.35));
    cairo_set_source_rgba(cr, bands[i].r, bands[i].g, bands[i].b, 0.28);
    // Since y grows downwards, the angles from pi to 2 pi give the upper half of the circle. The
    // arch stands at 0.95 h, and the hills drawn later hide its feet.
    cairo_arc(cr, 0.5 * w, 0.95 * h, 0.42 * w - i * 0.014 * w, std::numbers::pi, 2 * std::numbers::pi);
    cairo_stroke(cr);
  }
  Clouds(cr, rng, w, h, {5, 0.05, 0.09, 0.1, 0.45, 0.9, 0.85});
  Hills(cr, rng, w, h, 0.8 * h, 0.04 * h, Mix(t.ground, Hex(0xffffff), 0.3));
  Hills(cr, rng, w, h, 0.88 * h, 0.03 * h, t.ground);
}

}  // namespace

using BackdropFn = void (*)(cairo_t*, const Theme&, Rng&, int, int);

// The one list of painters, built on first use and initialised only once even if several threads
// arrive together. HasBackdrop and DrawBackdrop both read it, so a new painter needs just an entry
// here.
const std::map<std::string, BackdropFn>& Backdrops() {
  static const std::map<std::string, BackdropFn> all = {
      {"space", SpaceBackdrop},   {"meadow", MeadowBackdrop},   {"playroom", PlayroomBackdrop},
      {"jungle", JungleBackdrop}, {"kitchen", KitchenBackdrop}, {"street", StreetBackdrop},
      {"sea", SeaBackdrop},       {"farm", FarmBackdrop},       {"stage", StageBackdrop},
      {"garden", GardenBackdrop}, {"room", RoomBackdrop},       {"sky", SkyBackdrop}};
  return all;
}

bool HasBackdrop(const std::string& name) { return Backdrops().count(name) > 0; }

// Paints the theme's backdrop over the whole canvas. The rng is passed on by reference, so how far
// it has advanced afterwards depends on the painter, and the caller's later draws with it.
void DrawBackdrop(cairo_t* cr, const Theme& theme, Rng& rng, int w, int h) {
  auto it = Backdrops().find(theme.backdrop);
  // A theme never gets another theme's backdrop by mistake.
  if (it == Backdrops().end()) throw std::runtime_error("no backdrop \"" + theme.backdrop + "\"");
  it->second(cr, theme, rng, w, h);
}

}  // namespace contentgen
