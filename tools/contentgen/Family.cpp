// SPDX-License-Identifier: GPL-3.0-or-later
// Art of the family features: the children's animal pictures, the helping
// hand and glow, the night screen, and its small parents' button.
#include <cmath>
#include <numbers>

#include "Gen.h"

namespace contentgen {

namespace {

const double kPi = std::numbers::pi;

void Save(const Context& ctx, const std::string& rel, int w, int h, const std::function<void(cairo_t*)>& draw) {
  Image img(w, h);
  {
    Cr cr(img);
    draw(cr);
  }
  WritePng(img, ctx.out / rel);
}

struct Animal {
  const char* name;
  const char* emoji;
  uint32_t disc;
};
// The same order as the app's Family::kAnimals.
const Animal kAnimals[] = {{"fox", "1f98a", 0xffd9b8},    {"bear", "1f43b", 0xe8d6c4},  {"cat", "1f431", 0xfff0b0},
                           {"rabbit", "1f430", 0xf8dcef}, {"panda", "1f43c", 0xd9eef2}, {"lion", "1f981", 0xffe7a6},
                           {"frog", "1f438", 0xd2f0c2},   {"pig", "1f437", 0xffd6dc}};

void Animals(const Context& ctx) {
  for (const Animal& a : kAnimals) {
    Image e = RenderSvg(EmojiFile(ctx, a.emoji), 220);
    Save(ctx, std::string("ui/child_") + a.name + ".png", 300, 300, [&](cairo_t* cr) {
      cairo_arc(cr, 150, 158, 138, 0, 2 * kPi);
      cairo_set_source_rgba(cr, 0.1, 0.1, 0.25, 0.2);
      cairo_fill(cr);
      cairo_arc(cr, 150, 150, 138, 0, 2 * kPi);
      SetColor(cr, Hex(a.disc));
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
      cairo_set_line_width(cr, 10);
      cairo_stroke(cr);
      Blit(cr, e, 40, 40);
    });
  }
}

void Help(const Context& ctx) {
  // A soft warm glow: bright in the middle, gone at the rim.
  Save(ctx, "ui/help_glow.png", 256, 256, [](cairo_t* cr) {
    cairo_pattern_t* p = cairo_pattern_create_radial(128, 128, 8, 128, 128, 126);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.9, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 0.96, 0.7, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.92, 0.6, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  });
  // The pointing hand with a white rim so it shows on any picture.
  Image hand = RenderSvg(EmojiFile(ctx, "1f446"), 220);
  Save(ctx, "ui/help_hand.png", 256, 256, [&](cairo_t* cr) {
    Outline(cr, hand, 18, 18, 1.0, 12, Hex(0xffffff), Hex(0xffffff));
    Blit(cr, hand, 18, 18);
  });
}

void Night(const Context& ctx) {
  Save(ctx, "ui/night_background.png", 1024, 768, [](cairo_t* cr) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 768);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.07, 0.09, 0.25);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.2, 0.2, 0.45);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    Rng rng(17);
    for (int i = 0; i < 60; ++i) {
      const double x = rng.Uniform(0, 1024), y = rng.Uniform(0, 480), r = rng.Uniform(1.5, 4.5);
      cairo_set_source_rgba(cr, 1, 1, 0.9, rng.Uniform(0.4, 0.9));
      if (r > 3.8) {
        StarPath(cr, x, y, r * 2.2, r, 5, rng.Uniform(0, 70));
      } else {
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
      }
      cairo_fill(cr);
    }
    for (int i = 0; i < 2; ++i) {
      cairo_set_source_rgba(cr, 0.12 + i * 0.05, 0.16 + i * 0.06, 0.33 + i * 0.05, 1);
      cairo_move_to(cr, 0, 768);
      for (int x = 0; x <= 1024; x += 8) cairo_line_to(cr, x, 600 + i * 60 + 26 * std::sin(i * 2.0 + x / 170.0));
      cairo_line_to(cr, 1024, 768);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  });
  // A crescent moon, a picture of its own so that the screen's layout places it
  // (and its texts keep clear of it): a disc with a second disc of sky taken out.
  Save(ctx, "ui/night_moon.png", 192, 192, [](cairo_t* cr) {
    cairo_push_group(cr);
    cairo_arc(cr, 96, 96, 85, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1.0, 0.95, 0.7);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, 136, 66, 78, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
  });
  // The grown-ups' button: a small moon on a round face, quiet on the night sky.
  Save(ctx, "ui/button_grownups.png", 192, 192, [](cairo_t* cr) {
    cairo_arc(cr, 96, 96, 84, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    CentredText(cr, "?", 96, 100, 96, true);
  });
}

}  // namespace

void MakeFamilyArt(const Context& ctx) {
  RunParallel(ctx, {[&] { Animals(ctx); }, [&] { Help(ctx); }, [&] { Night(ctx); }});
}

}  // namespace contentgen
