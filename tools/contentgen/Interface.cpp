// SPDX-License-Identifier: GPL-3.0-or-later
// Interface art: theme buttons, the star bar, gallery icons, age badges,
// sound faces, arrows, keypad, parents' area buttons, backgrounds, app icon;
// and the Playtime bubbles and floating objects.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Gen.h"

namespace contentgen {

namespace {

// Draws the interface and Playtime pictures with cairo and writes them as PNGs under the output
// folder. Save is the common path for interface pictures: it makes the image, runs a drawing
// callback and writes the file, and IconButton puts a button base under a glyph before that.
// Pictures are built back to front, shadow first, then body, rim and details, and a helper often
// relies on the source colour left by the step before it. The two Make functions hand their
// drawing to RunParallel as tasks and tile a contact sheet from the written files, so the sheet
// has to come last.
const double kPi = std::numbers::pi;
// Text drawn into pictures (the gate's digits, the age buttons): dark on their light colours.
constexpr uint32_t kKeyDigit = 0x1b2a57;

void Save(const Context& ctx, const std::string& rel, int w, int h, const std::function<void(cairo_t*)>& draw) {
  Image img(w, h);
  {
    // The inner scope destroys the context before the picture is written. The image starts
    // transparent, so whatever the callback leaves unpainted stays see-through.
    Cr cr(img);
    draw(cr);
  }
  WritePng(img, ctx.out / rel);
}

// Sets a vertical gradient as the source and paints nothing. y0 and y1 are in the context's
// current coordinates, so they should match the top and bottom of the shape filled next.
void Gradient(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  // The context holds its own reference to the pattern, so ours can be dropped at once.
  cairo_pattern_destroy(p);
}

// A raised round or rounded-square button with a soft drop shadow.
void ButtonBase(cairo_t* cr, double s, const Rgba& c, bool round) {
  // One outline serves twice: moved down for the shadow, then in place for the body. Either form
  // ends at 0.94 s, and the shadow at 0.97 s, still inside the picture.
  auto shape = [&](double dy) {
    if (round)
      cairo_arc(cr, s / 2, s / 2 + dy, s * 0.44, 0, 2 * kPi);
    else
      RoundedRect(cr, s * 0.06, s * 0.06 + dy, s * 0.88, s * 0.88, s * 0.2);
  };
  shape(s * 0.03);
  cairo_set_source_rgba(cr, 0.1, 0.1, 0.25, 0.22);
  cairo_fill(cr);
  shape(0);
  Gradient(cr, s * 0.06, s * 0.94, Mix(c, Hex(0xffffff), 0.3), c);
  // Keeps the path so that the rim is stroked on exactly the same outline.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, s * 0.035);
  cairo_stroke(cr);
}

void WhiteGlyph(cairo_t* cr) { cairo_set_source_rgba(cr, 1, 1, 1, 1); }

void StarShape(cairo_t* cr, double cx, double cy, double r) {
  // The inner corners lie at 0.48 of the radius. The path is left for the caller to fill or
  // stroke, and the round joins stay set on the context.
  StarPath(cr, cx, cy, r, r * 0.48, 5, 0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void GoldStar(cairo_t* cr, double cx, double cy, double r) {
  StarShape(cr, cx, cy, r);
  Gradient(cr, cy - r, cy + r, Hex(0xffe98a), Hex(0xffb52e));
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0xe08a00));
  cairo_set_line_width(cr, r * 0.1);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  // A small highlight up on the left, painted last so that it lies over the gradient and the
  // outline.
  cairo_arc(cr, cx - r * 0.25, cy - r * 0.2, r * 0.12, 0, 2 * kPi);
  cairo_fill(cr);
}

// Draws in the source colour the caller has left. r is a scale for the tick, which spans from cx -
// 0.5 r to cx + 0.55 r, and lw is the line width in pixels, independent of r.
void Check(cairo_t* cr, double cx, double cy, double r, double lw) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, lw);
  cairo_move_to(cr, cx - r * 0.5, cy + r * 0.02);
  cairo_line_to(cr, cx - r * 0.12, cy + r * 0.4);
  cairo_line_to(cr, cx + r * 0.55, cy - r * 0.38);
  cairo_stroke(cr);
}

void Chevron(cairo_t* cr, double s, bool left) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, s * 0.11);
  // The sign mirrors the chevron: for left the tip is at 0.38 s and the arms end at 0.58 s, for
  // right they are at 0.62 s and 0.42 s.
  double d = left ? 1 : -1;
  cairo_move_to(cr, s / 2 + d * s * 0.08, s * 0.3);
  cairo_line_to(cr, s / 2 - d * s * 0.12, s * 0.5);
  cairo_line_to(cr, s / 2 + d * s * 0.08, s * 0.7);
  cairo_stroke(cr);
}

// Fills with the current source and stays between 0.24 s and 0.52 s, leaving the right side free
// for the sound waves or the cross.
void Speaker(cairo_t* cr, double s) {
  cairo_move_to(cr, s * 0.24, s * 0.42);
  cairo_line_to(cr, s * 0.36, s * 0.42);
  cairo_line_to(cr, s * 0.52, s * 0.28);
  cairo_line_to(cr, s * 0.52, s * 0.72);
  cairo_line_to(cr, s * 0.36, s * 0.58);
  cairo_line_to(cr, s * 0.24, s * 0.58);
  cairo_close_path(cr);
  cairo_fill(cr);
}

using Glyph = std::function<void(cairo_t*, double)>;

// The size is passed to the glyph as s, so a glyph written in fractions of s fits the 192-pixel
// buttons and the 160-pixel keys alike. The file name is the given name under ui/.
void IconButton(const Context& ctx, const std::string& name, const Rgba& c, const Glyph& glyph, bool round = true,
                int size = 192) {
  Save(ctx, "ui/" + name + ".png", size, size, [&](cairo_t* cr) {
    ButtonBase(cr, size, c, round);
    // The glyph starts with a white source, and one that changes the colour affects no other
    // button, as each has its own context.
    WhiteGlyph(cr);
    glyph(cr, size);
  });
}

Image Emoji(const Context& ctx, const std::string& code, int size) {
  Image r = RenderSvg(EmojiFile(ctx, code), size);
  return r;
}

void ThemeButtons(const Context& ctx) {
  for (const Theme& t : Themes()) {
    // Rendered at the size it is shown, so Blit needs no scaling.
    Image e = Emoji(ctx, t.hero, 220);
    Save(ctx, "ui/theme_" + t.slug + ".png", 360, 400, [&](cairo_t* cr) {
      RoundedRect(cr, 14, 24, 332, 366, 60);
      cairo_set_source_rgba(cr, 0.1, 0.1, 0.25, 0.22);
      cairo_fill(cr);
      // The same rectangle as the shadow, 12 pixels higher. The gradient below runs over its
      // height, 12 to 12 + 366 = 378.
      RoundedRect(cr, 14, 12, 332, 366, 60);
      Gradient(cr, 12, 378, Mix(t.skyTop, Hex(0xffffff), 0.25), t.skyBottom);
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
      cairo_set_line_width(cr, 10);
      cairo_stroke(cr);
      // 70 + 220 + 70 = 360 centres the picture across the button; the lower part is left empty.
      Blit(cr, e, 70, 40);  // the name is a text of the home screen, in the child's language
    });
  }
}

void StarBar(const Context& ctx) {
  // The centre sits a little below the middle because a five-pointed star reaches r above its
  // centre but about 0.81 r below it. With half the outline the top tip is at 66 - 58 - 2.9 = 5.1.
  Save(ctx, "ui/star.png", 128, 128, [](cairo_t* cr) { GoldStar(cr, 64, 66, 58); });
  Save(ctx, "ui/star_shadow.png", 128, 128, [](cairo_t* cr) {
    // Same centre as the gold star but a smaller radius, 54 against 58, so a gold star laid over
    // it hides it.
    StarShape(cr, 64, 66, 54);
    cairo_set_source_rgba(cr, 0.2, 0.2, 0.4, 0.25);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
  });
  Save(ctx, "ui/bar.png", 512, 96, [](cairo_t* cr) {
    // Nothing in this picture changes along x. Its band from 8 to 88 and the 4-pixel edge lines
    // must keep the same heights as in the two end caps below.
    cairo_rectangle(cr, 0, 8, 512, 80);
    Gradient(cr, 8, 88, Hex(0xffffff, 0.85), Hex(0xe8ecff, 0.8));
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.55, 0.6, 0.85, 0.5);
    cairo_rectangle(cr, 0, 8, 512, 4);
    cairo_rectangle(cr, 0, 84, 512, 4);
    cairo_fill(cr);
  });
  for (int side = 0; side < 2; ++side) {
    Save(ctx, side == 0 ? "ui/bar_left.png" : "ui/bar_right.png", 96, 96, [side](cairo_t* cr) {
      // The circle's centre lies 8 pixels from the side that meets the bar, so the left cap runs
      // from x = 48 to the picture's right edge and the right cap from 0 to 48.
      double cx = side == 0 ? 88 : 8;
      cairo_arc(cr, cx, 48, 40, 0, 2 * kPi);
      // Fills the strip between the circle's centre and the joining side. Both shapes are in one
      // path and one fill, so the translucent colour is not laid on twice where they overlap.
      cairo_rectangle(cr, side == 0 ? 88 : 0, 8, 8, 80);
      Gradient(cr, 8, 88, Hex(0xffffff, 0.85), Hex(0xe8ecff, 0.8));
      cairo_fill(cr);
      cairo_set_source_rgba(cr, 0.55, 0.6, 0.85, 0.5);
      cairo_set_line_width(cr, 4);
      // A 4-pixel line at radius 38 covers 36 to 40, so at the top it lies at y = 8 to 12 and
      // meets the bar's edge line. The angles take the outer half of the circle, leaving the join
      // open.
      cairo_arc(cr, cx, 48, 38, side == 0 ? kPi / 2 : -kPi / 2, side == 0 ? 1.5 * kPi : kPi / 2);
      cairo_stroke(cr);
    });
  }
  Save(ctx, "ui/checkmark.png", 128, 128, [](cairo_t* cr) {
    cairo_arc(cr, 64, 66, 56, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0.1, 0.3, 0.1, 0.2);
    cairo_fill(cr);
    // The disc stands 4 pixels above its shadow; 6 and 118 in the gradient are 62 - 56 and 62 +
    // 56.
    cairo_arc(cr, 64, 62, 56, 0, 2 * kPi);
    Gradient(cr, 6, 118, Hex(0x8ee07a), Hex(0x3fb34f));
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    Check(cr, 64, 62, 50, 14);
  });
}

void GalleryIcons(const Context& ctx) {
  Save(ctx, "ui/status_solved.png", 96, 96, [](cairo_t* cr) {
    cairo_arc(cr, 48, 48, 42, 0, 2 * kPi);
    SetColor(cr, Hex(0x4cc35c));
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // Drawn in the white that the rim has just set.
    Check(cr, 48, 48, 36, 10);
  });
  Save(ctx, "ui/status_inprogress.png", 96, 96, [](cairo_t* cr) {
    cairo_arc(cr, 48, 48, 42, 0, 2 * kPi);
    SetColor(cr, Hex(0xffb84d));
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // Three dots: started, not done yet.
    for (int k = -1; k <= 1; ++k) {
      // The dots take the rim's white too; their centres are 28, 48 and 68.
      cairo_arc(cr, 48 + k * 20, 48, 7, 0, 2 * kPi);
      cairo_fill(cr);
    }
  });
  for (int n = 1; n <= 5; ++n) {
    Save(ctx, "ui/status_stars" + std::to_string(n) + ".png", 300, 64, [n](cairo_t* cr) {
      RoundedRect(cr, 2, 2, 296, 60, 30);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
      cairo_fill(cr);
      // Five places at x = 34, 92, 150, 208 and 266, the same margin at both ends of the 300
      // pixels. The first n are gold, the others flat grey and slightly smaller.
      for (int k = 0; k < 5; ++k) {
        if (k < n) {
          GoldStar(cr, 34 + k * 58, 33, 24);
        } else {
          StarShape(cr, 34 + k * 58, 33, 22);
          cairo_set_source_rgba(cr, 0.3, 0.3, 0.5, 0.25);
          cairo_fill(cr);
        }
      }
    });
  }
  const std::pair<const char*, const char*> ages[] = {{"2", "2+"},         {"3", "3+"},         {"3p5", "3\u00bd+"},
                                                      {"4", "4+"},         {"4p5", "4\u00bd+"}, {"5", "5+"},
                                                      {"5p5", "5\u00bd+"}, {"6", "6+"}};
  // Paired with the ages by position through i, so a new age needs a colour at the same place
  // here; a shorter list would be read past its end.
  const uint32_t colours[] = {0x8fd3ff, 0x7ad99a, 0xb6e06a, 0xffd36e, 0xffb36e, 0xff8f8f, 0xe78fff, 0xa8a2ff};
  int i = 0;
  for (auto& [key, label] : ages) {
    Rgba c = Hex(colours[i++]);
    std::string text = label;
    Save(ctx, std::string("ui/age_") + key + ".png", 200, 120, [c, text](cairo_t* cr) {
      RoundedRect(cr, 6, 10, 188, 104, 40);
      cairo_set_source_rgba(cr, 0.1, 0.1, 0.25, 0.2);
      cairo_fill(cr);
      RoundedRect(cr, 6, 4, 188, 104, 40);
      Gradient(cr, 4, 108, Mix(c, Hex(0xffffff), 0.3), c);
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
      cairo_set_line_width(cr, 6);
      cairo_stroke(cr);
      SetColor(cr, Hex(kKeyDigit));
      // y = 56 is the middle of the raised body, 4 + 104 / 2, not of the whole picture, which also
      // holds the shadow.
      CentredText(cr, text, 100, 56, 64, true);
    });
  }
  Save(ctx, "ui/thumb_frame.png", 344, 264, [](cairo_t* cr) {
    // Stroked and not filled, so the middle stays transparent. Half of the 12-pixel line lies
    // outside the rectangle and reaches exactly to the picture's edges: 6 - 6 = 0 and 338 + 6 =
    // 344.
    RoundedRect(cr, 6, 6, 332, 252, 28);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);
  });
  for (int active = 0; active < 2; ++active)
    Save(ctx, active ? "ui/page_button_active.png" : "ui/page_button.png", 96, 96, [active](cairo_t* cr) {
      cairo_arc(cr, 48, 48, 40, 0, 2 * kPi);
      SetColor(cr, active ? Hex(0xc7386b) : Hex(0xffffff, 0.85));  // white numbers read on the deeper pink
      cairo_fill_preserve(cr);
      SetColor(cr, active ? Hex(0xffffff) : Hex(0x9aa0d0));
      cairo_set_line_width(cr, 5);
      cairo_stroke(cr);
    });
}

void Buttons(const Context& ctx) {
  IconButton(ctx, "sound_on", Hex(0x5cc8ff), [](cairo_t* cr, double s) {
    Speaker(cr, s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, s * 0.05);
    for (int k = 1; k <= 2; ++k) {
      // Arcs open to the left around the button's centre, with radii 0.19 s and 0.28 s. Each is
      // stroked on its own, since otherwise cairo would join the second to the first with a line.
      cairo_arc(cr, s * 0.5, s * 0.5, s * (0.1 + 0.09 * k), -0.8, 0.8);
      cairo_stroke(cr);
    }
  });
  IconButton(ctx, "sound_off", Hex(0xb0b6cc), [](cairo_t* cr, double s) {
    Speaker(cr, s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, s * 0.05);
    // Two separate lines in one path make the cross, in the space Speaker leaves free.
    cairo_move_to(cr, s * 0.6, s * 0.4);
    cairo_line_to(cr, s * 0.76, s * 0.6);
    cairo_move_to(cr, s * 0.76, s * 0.4);
    cairo_line_to(cr, s * 0.6, s * 0.6);
    cairo_stroke(cr);
  });
  IconButton(ctx, "arrow_left", Hex(0xffb84d), [](cairo_t* cr, double s) { Chevron(cr, s, true); });
  IconButton(ctx, "arrow_right", Hex(0xffb84d), [](cairo_t* cr, double s) { Chevron(cr, s, false); });
  // Shared by two buttons that differ in file name alone; a change to the shape or colour should
  // reach both.
  auto house = [](cairo_t* cr, double s) {
    cairo_move_to(cr, s * 0.5, s * 0.24);
    cairo_line_to(cr, s * 0.78, s * 0.5);
    cairo_line_to(cr, s * 0.7, s * 0.5);
    cairo_line_to(cr, s * 0.7, s * 0.74);
    cairo_line_to(cr, s * 0.3, s * 0.74);
    cairo_line_to(cr, s * 0.3, s * 0.5);
    cairo_line_to(cr, s * 0.22, s * 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
  };
  IconButton(ctx, "button_home", Hex(0x7ad99a), house);
  IconButton(ctx, "home", Hex(0x7ad99a), house);
  IconButton(ctx, "button_back", Hex(0xffb84d), [](cairo_t* cr, double s) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, s * 0.09);
    cairo_move_to(cr, s * 0.7, s * 0.5);
    cairo_line_to(cr, s * 0.3, s * 0.5);
    // The head's tip is at 0.29 s, just past the shaft's end at 0.3 s, so the round caps blend
    // into one point.
    cairo_move_to(cr, s * 0.45, s * 0.34);
    cairo_line_to(cr, s * 0.29, s * 0.5);
    cairo_line_to(cr, s * 0.45, s * 0.66);
    cairo_stroke(cr);
  });
  IconButton(ctx, "button_close", Hex(0xff8f8f), [](cairo_t* cr, double s) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, s * 0.09);
    cairo_move_to(cr, s * 0.35, s * 0.35);
    cairo_line_to(cr, s * 0.65, s * 0.65);
    cairo_move_to(cr, s * 0.65, s * 0.35);
    cairo_line_to(cr, s * 0.35, s * 0.65);
    cairo_stroke(cr);
  });
  // The language choice: a globe, the sign parents know from other apps.
  IconButton(ctx, "button_globe", Hex(0x5cc8ff), [](cairo_t* cr, double s) {
    const double c = s * 0.5, r = s * 0.27;
    cairo_set_line_width(cr, s * 0.045);
    cairo_arc(cr, c, c, r, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, c, c);
    // Squeezes a circle into the ellipse of the side meridians. The scale is undone before the
    // stroke; otherwise the line too would be thinner across than along.
    cairo_scale(cr, 0.45, 1.0);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, c, c - r);
    cairo_line_to(cr, c, c + r);
    cairo_move_to(cr, c - r, c);
    cairo_line_to(cr, c + r, c);
    for (double k : {-0.55, 0.55}) {
      // Half the chord of the circle at height k * r, so the parallels end on the outline: k =
      // 0.55 gives about 0.835 r.
      const double y = c + k * r, half = r * std::sqrt(1 - k * k);
      cairo_move_to(cr, c - half, y);
      cairo_line_to(cr, c + half, y);
    }
    cairo_stroke(cr);
  });
  IconButton(ctx, "button_parents", Hex(0xa8a2ff), [](cairo_t* cr, double s) {
    // A padlock: the way in for grown-ups.
    RoundedRect(cr, s * 0.3, s * 0.45, s * 0.4, s * 0.3, s * 0.05);
    cairo_fill(cr);
    cairo_set_line_width(cr, s * 0.06);
    // With y growing downwards, pi to 2 pi is the upper half of the circle. Its ends stand on the
    // top edge of the body at 0.45 s.
    cairo_arc(cr, s * 0.5, s * 0.45, s * 0.12, kPi, 2 * kPi);
    cairo_stroke(cr);
  });
  IconButton(ctx, "button_info", Hex(0x5cc8ff), [](cairo_t* cr, double s) {
    cairo_arc(cr, s * 0.5, s * 0.3, s * 0.06, 0, 2 * kPi);
    cairo_fill(cr);
    RoundedRect(cr, s * 0.44, s * 0.42, s * 0.12, s * 0.32, s * 0.05);
    cairo_fill(cr);
  });
  IconButton(ctx, "button_mail", Hex(0x5cc8ff), [](cairo_t* cr, double s) {
    RoundedRect(cr, s * 0.26, s * 0.34, s * 0.48, s * 0.34, s * 0.04);
    cairo_fill(cr);
    // The flap is drawn over the white envelope, so it needs a colour of its own to show.
    cairo_set_source_rgba(cr, 0.36, 0.6, 0.85, 1);
    cairo_set_line_width(cr, s * 0.035);
    cairo_move_to(cr, s * 0.27, s * 0.36);
    cairo_line_to(cr, s * 0.5, s * 0.53);
    cairo_line_to(cr, s * 0.73, s * 0.36);
    cairo_stroke(cr);
  });
  IconButton(ctx, "button_web", Hex(0x7ad99a), [](cairo_t* cr, double s) {
    cairo_set_line_width(cr, s * 0.04);
    cairo_arc(cr, s * 0.5, s * 0.5, s * 0.22, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, s * 0.5, s * 0.5);
    cairo_scale(cr, 0.45, 1);
    cairo_arc(cr, 0, 0, s * 0.22, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, s * 0.28, s * 0.5);
    cairo_line_to(cr, s * 0.72, s * 0.5);
    cairo_stroke(cr);
  });
  IconButton(ctx, "button_rate", Hex(0xffb84d), [](cairo_t* cr, double s) {
    StarShape(cr, s * 0.5, s * 0.52, s * 0.24);
    cairo_fill(cr);
  });
  IconButton(ctx, "button_delete", Hex(0xff8f8f), [](cairo_t* cr, double s) {
    RoundedRect(cr, s * 0.33, s * 0.36, s * 0.34, s * 0.38, s * 0.04);
    cairo_fill(cr);
    // The lid ends at 0.34 s and the body starts at 0.36 s; the gap lets the button's colour
    // through as a dividing line.
    RoundedRect(cr, s * 0.27, s * 0.28, s * 0.46, s * 0.06, s * 0.02);
    cairo_fill(cr);
    RoundedRect(cr, s * 0.43, s * 0.23, s * 0.14, s * 0.06, s * 0.02);
    cairo_fill(cr);
  });
  IconButton(ctx, "button_menu", Hex(0xa8a2ff), [](cairo_t* cr, double s) {
    for (int k = 0; k < 3; ++k) {
      // Bars start at 0.34, 0.47 and 0.60 of the height. A corner radius of half the bar's height
      // rounds the ends fully.
      RoundedRect(cr, s * 0.3, s * (0.34 + k * 0.13), s * 0.4, s * 0.07, s * 0.035);
      cairo_fill(cr);
    }
  });
  auto grid = [](cairo_t* cr, double s) {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        // The squares cover 0.30 to 0.47 and 0.52 to 0.69 in both directions, leaving a gap of
        // 0.05 s.
        RoundedRect(cr, s * (0.3 + i * 0.22), s * (0.3 + j * 0.22), s * 0.17, s * 0.17, s * 0.03);
        cairo_fill(cr);
      }
  };
  IconButton(ctx, "button_gallery", Hex(0xff8fd1), grid);
  IconButton(ctx, "gallery", Hex(0xff8fd1), grid);
  IconButton(ctx, "button_play", Hex(0x7ad99a), [](cairo_t* cr, double s) {
    // Reaches further right than left so that the triangle's centre of mass, (0.4 + 0.72 + 0.4) /
    // 3 = 0.507, falls near the middle of the button.
    cairo_move_to(cr, s * 0.4, s * 0.3);
    cairo_line_to(cr, s * 0.72, s * 0.5);
    cairo_line_to(cr, s * 0.4, s * 0.7);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
  IconButton(ctx, "button_bubbles", Hex(0x5cc8ff), [](cairo_t* cr, double s) {
    cairo_set_line_width(cr, s * 0.035);
    // Each row is centre x, centre y and radius, as fractions of s.
    const double b[][3] = {{0.42, 0.55, 0.15}, {0.64, 0.38, 0.1}, {0.66, 0.66, 0.07}};
    for (auto& c : b) {
      cairo_arc(cr, s * c[0], s * c[1], s * c[2], 0, 2 * kPi);
      cairo_stroke(cr);
    }
  });
  // Keypad of the parental gate.
  for (int d = 0; d <= 9; ++d)
    IconButton(
        ctx, "key_" + std::to_string(d), Hex(0x8fb8ff),
        [d](cairo_t* cr, double s) {
          SetColor(cr, Hex(kKeyDigit));  // white on the light key read at under 2:1
          CentredText(cr, std::to_string(d), s / 2, s / 2, s * 0.5, true);
        },
        false, 160);
  IconButton(
      ctx, "key_delete", Hex(0xffb36e),
      [](cairo_t* cr, double s) {
        cairo_move_to(cr, s * 0.24, s * 0.5);
        cairo_line_to(cr, s * 0.38, s * 0.34);
        cairo_line_to(cr, s * 0.76, s * 0.34);
        cairo_line_to(cr, s * 0.76, s * 0.66);
        cairo_line_to(cr, s * 0.38, s * 0.66);
        cairo_close_path(cr);
        cairo_fill(cr);
        // Nearly the key's own colour, so the cross looks cut out of the white shape. Change it
        // together with the colour given for this key.
        cairo_set_source_rgba(cr, 1, 0.7, 0.43, 1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, s * 0.05);
        cairo_move_to(cr, s * 0.48, s * 0.42);
        cairo_line_to(cr, s * 0.64, s * 0.58);
        cairo_move_to(cr, s * 0.64, s * 0.42);
        cairo_line_to(cr, s * 0.48, s * 0.58);
        cairo_stroke(cr);
      },
      false, 160);
  IconButton(
      ctx, "key_ok", Hex(0x6fd07f), [](cairo_t* cr, double s) { Check(cr, s / 2, s / 2, s * 0.3, s * 0.08); }, false,
      160);
  IconButton(
      ctx, "key_blank", Hex(0x8fb8ff), [](cairo_t*, double) {}, false, 160);
  Save(ctx, "ui/button_wide.png", 480, 140, [](cairo_t* cr) {
    // Radius 56 is half the height of 112, which makes the ends full half circles.
    RoundedRect(cr, 10, 18, 460, 112, 56);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.25, 0.22);
    cairo_fill(cr);
    RoundedRect(cr, 10, 10, 460, 112, 56);
    Gradient(cr, 10, 122, Hex(0x9fe0ff), Hex(0x5cc8ff));
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
  });
  Save(ctx, "ui/panel.png", 800, 600, [](cairo_t* cr) {
    RoundedRect(cr, 12, 20, 776, 568, 60);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.25, 0.18);
    cairo_fill(cr);
    RoundedRect(cr, 12, 12, 776, 568, 60);
    // The gradient covers the body from its top at 12 to 12 + 568 = 580; the shadow under it is
    // the same shape 8 pixels lower.
    Gradient(cr, 12, 580, Hex(0xffffff), Hex(0xf1f4ff));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xc9d2ff));
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
  });
  Save(ctx, "ui/menu_panel.png", 624, 200, [](cairo_t* cr) {
    RoundedRect(cr, 6, 12, 612, 182, 60);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.25, 0.18);
    cairo_fill(cr);
    RoundedRect(cr, 6, 6, 612, 182, 60);
    Gradient(cr, 6, 188, Hex(0xffffff, 0.95), Hex(0xeef2ff, 0.95));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xc9d2ff));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
  });
  Save(ctx, "ui/white.png", 8, 8, [](cairo_t* cr) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
  });
  // The swipe hint: a double arrow; the second has a mouse on it, for screens
  // where the swipe is made by dragging with the mouse.
  auto swipe = [](cairo_t* cr) {
    RoundedRect(cr, 8, 8, 464, 224, 60);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_fill(cr);
    SetColor(cr, Hex(0x5cc8ff));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 18);
    // The shaft stops 20 pixels short of either tip, where the heads are still wider than the
    // 18-pixel line, so its round caps do not stick out.
    cairo_move_to(cr, 80, 120);
    cairo_line_to(cr, 400, 120);
    cairo_stroke(cr);
    cairo_move_to(cr, 420, 120);
    cairo_line_to(cr, 360, 80);
    cairo_line_to(cr, 360, 160);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, 60, 120);
    cairo_line_to(cr, 120, 80);
    cairo_line_to(cr, 120, 160);
    cairo_close_path(cr);
    cairo_fill(cr);
  };
  Save(ctx, "ui/swipe_tip.png", 480, 240, swipe);
  // Capturing by reference works here because Save runs the callback before it returns. The arrow
  // is drawn first and the mouse covers its middle.
  Save(ctx, "ui/swipe_tip_mouse.png", 480, 240, [&swipe](cairo_t* cr) {
    swipe(cr);
    // A mouse over the middle of the arrow: body, the two buttons' line, the wire.
    RoundedRect(cr, 200, 62, 80, 120, 40);
    SetColor(cr, Hex(0xffffff));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(kKeyDigit));
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    cairo_move_to(cr, 240, 66);
    cairo_line_to(cr, 240, 104);
    cairo_move_to(cr, 204, 104);
    cairo_line_to(cr, 276, 104);
    cairo_stroke(cr);
    cairo_move_to(cr, 240, 62);
    cairo_curve_to(cr, 240, 40, 262, 40, 262, 20);
    cairo_stroke(cr);
  });
}

void Backgrounds(const Context& ctx) {
  // Home: a soft sky with hills and rainbow; the gallery: a calm pastel room.
  Save(ctx, "ui/home_background.png", 1024, 768, [](cairo_t* cr) {
    Gradient(cr, 0, 768, Hex(0xaee4ff), Hex(0xf4fbff));
    cairo_paint(cr);
    const uint32_t bands[] = {0xff9f9f, 0xffc98a, 0xfff09a, 0xa8e8a0, 0x9fd8ff, 0xc6b3ff};
    cairo_set_line_width(cr, 26);
    for (int i = 0; i < 6; ++i) {
      SetColor(cr, Hex(bands[i], 0.55));
      // The radius shrinks by 26 for each band, the same as the line width, so the bands from 470
      // down to 340 touch without overlapping. Change both numbers together.
      cairo_arc(cr, 512, 760, 470 - i * 26, kPi, 2 * kPi);
      cairo_stroke(cr);
    }
    // A fixed seed of its own, not the run's, so the hills have the same shape for any ctx.seed.
    Rng rng(11);
    for (int i = 0; i < 2; ++i) {
      SetColor(cr, i == 0 ? Hex(0xbfe8a8) : Hex(0x93d47e));
      cairo_move_to(cr, 0, 768);
      // Each hill takes one random phase, back hill first; another draw from rng before this would
      // move the hills.
      double ph = rng.Uniform(0, 6);
      // The ridge swings 22 pixels around y = 600 for the back hill and 670 for the front one,
      // which is painted second and covers it. Steps of 8 land exactly on 1024, so there is no gap
      // at the right edge.
      for (int x = 0; x <= 1024; x += 8) cairo_line_to(cr, x, 600 + i * 70 + 22 * std::sin(ph + x / 180.0));
      cairo_line_to(cr, 1024, 768);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  });
  Save(ctx, "ui/gallery_background.png", 1024, 768, [](cairo_t* cr) {
    Gradient(cr, 0, 768, Hex(0xfff1e6), Hex(0xfde2f3));
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    for (int y = 30; y < 768; y += 80)
      for (int x = (y / 80) % 2 * 40 + 20; x < 1024; x += 80) {
        cairo_arc(cr, x, y, 7, 0, 2 * kPi);
        cairo_fill(cr);
      }
  });
  Save(ctx, "ui/parents_background.png", 1024, 768, [](cairo_t* cr) {
    Gradient(cr, 0, 768, Hex(0xe9f1ff), Hex(0xf7f9ff));
    cairo_paint(cr);
  });
}

void DrawIconFace(cairo_t* cr, double s) {
  // The radius of 0.3 s plus half the outline, 0.009 s, makes the face 0.618 s wide. That is what
  // keeps it within the central 62 % of a full-bleed icon, so neither can grow freely.
  cairo_arc(cr, s / 2, s / 2, s * 0.3, 0, 2 * kPi);
  Gradient(cr, s * 0.2, s * 0.8, Hex(0xffe98a), Hex(0xffb52e));
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0xc9791a));
  cairo_set_line_width(cr, s * 0.018);
  cairo_stroke(cr);
  SetColor(cr, Hex(0x5a3416));
  for (int k = -1; k <= 1; k += 2) {
    cairo_save(cr);
    cairo_translate(cr, s / 2 + k * s * 0.09, s * 0.44);
    // Turns the unit circle into an upright oval eye, 0.03 s by 0.045 s in half-axes, placed on
    // either side of the middle by k.
    cairo_scale(cr, s * 0.03, s * 0.045);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, s * 0.022);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // These angles lie on the lower side of the circle, as y grows downwards, and give a smile.
  cairo_arc(cr, s / 2, s * 0.5, s * 0.12, 0.2 * kPi, 0.8 * kPi);
  cairo_stroke(cr);
}

}  // namespace

void DrawAppIcon(cairo_t* cr, double s, bool fullBleed) {
  // Of the desktop icon sizes this takes in 16, 22, 24 and 32.
  const bool tiny = s <= 32;
  if (fullBleed) {
    cairo_rectangle(cr, 0, 0, s, s);
  } else {
    RoundedRect(cr, 0, 0, s, s, s * 0.215);
  }
  Gradient(cr, 0, s, Hex(0x9fe0ff), Hex(0xc6b3ff));
  cairo_fill(cr);
  if (tiny) {
    // At menu sizes the stars are a blur and the face too small to read: the face alone, larger.
    cairo_save(cr);
    // Together with the scale of 1.5 this enlarges about the centre: s / 2 goes to 0.75 s - 0.25 s
    // = 0.5 s. The face's radius grows from 0.3 s to 0.45 s.
    cairo_translate(cr, -s * 0.25, -s * 0.25);
    cairo_scale(cr, 1.5, 1.5);
    DrawIconFace(cr, s);
    cairo_restore(cr);
    return;
  }
  // The stars are laid out for a 512-pixel icon; u carries their positions and radii over to other
  // sizes, for example 0.5 at 256.
  const double u = s / 512;
  for (int k = 0; k < 5; ++k) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    // Five stars 90 units apart from x = 80 to 440, alternating between y = 70 and y = 430, so
    // they stay above and below the face.
    StarPath(cr, (80 + k * 90) * u, (70 + (k % 2) * 360) * u, 22 * u, 10 * u, 5, 0);
    cairo_fill(cr);
  }
  DrawIconFace(cr, s);
}

namespace {

// A bubble filling a 256-pixel square: a ring from `inner` out to the rim in
// three stops (offset, r, g, b, a), and an oval shine up on the left.
void DrawBubble(cairo_t* cr, double inner, const std::array<std::array<double, 5>, 3>& stops, double shineAlpha,
                double shineW, double shineH) {
  // Stop 0 lies at the radius `inner` and stop 1 at the rim, 122. With inner = 70 the stop at 0.8
  // falls at 70 + 0.8 * 52 = 111.6. Inside `inner` the first stop's colour carries on to the
  // centre.
  cairo_pattern_t* p = cairo_pattern_create_radial(128, 128, inner, 128, 128, 122);
  for (const auto& st : stops) cairo_pattern_add_color_stop_rgba(p, st[0], st[1], st[2], st[3], st[4]);
  cairo_set_source(cr, p);
  cairo_arc(cr, 128, 128, 122, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_set_source_rgba(cr, 1, 1, 1, shineAlpha);
  cairo_save(cr);
  cairo_translate(cr, 86, 76);
  cairo_rotate(cr, -0.7);
  // shineW and shineH become the half-axes of the oval, which is tilted by 0.7 radians, about 40
  // degrees. The path keeps its shape when the matrix is restored.
  cairo_scale(cr, shineW, shineH);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
  cairo_fill(cr);
}

}  // namespace

// Every picture of a folder tiled on one sheet, for review.
void FolderSheet(const Context& ctx, const std::string& folder, const std::string& name) {
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(ctx.out / folder))
    if (e.path().extension() == ".png") files.push_back(e.path());
  // Directory order is not specified; sorting keeps the tiles in the same places from run to run.
  std::sort(files.begin(), files.end());
  const int cell = 220, cols = 10;
  // Rounds up, so a part-filled last row still gets its space: 23 files give (23 + 9) / 10 = 3
  // rows.
  int rows = static_cast<int>((files.size() + cols - 1) / cols);
  Save(ctx, "contact-sheets/" + name + ".png", cols * cell, rows * cell, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.82, 0.86, 0.92);
    cairo_paint(cr);
    for (size_t i = 0; i < files.size(); ++i) {
      cairo_surface_t* s = cairo_image_surface_create_from_png(files[i].c_str());
      double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
      // Shrinks large pictures to at most 190 pixels on the longer side but does not enlarge small
      // ones: 512 wide gives 0.371, 96 wide stays at 1.
      double f = std::min(1.0, (cell - 30) / std::max(w, h));
      double x = static_cast<double>(i % cols) * cell, y = static_cast<double>(i / cols) * cell;
      cairo_save(cr);
      // Centres the picture in the cell's upper 198 pixels; the lowest 22 are kept for the file
      // name.
      cairo_translate(cr, x + (cell - w * f) / 2, y + (cell - 22 - h * f) / 2);
      cairo_scale(cr, f, f);
      cairo_set_source_surface(cr, s, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      // The restore above has already put back the earlier source, so the loaded picture can go
      // before the next one is read.
      cairo_surface_destroy(s);
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.3);
      CentredText(cr, files[i].stem().string(), x + cell / 2.0, y + cell - 12, 15, false);
    }
  });
}

void MakeInterface(const Context& ctx) {
  // The tasks refer to ctx instead of copying it, so it must outlive them. Each writes different
  // files, which lets them run in any order.
  std::vector<std::function<void()>> tasks = {[&] { ThemeButtons(ctx); },
                                              [&] { StarBar(ctx); },
                                              [&] { GalleryIcons(ctx); },
                                              [&] { Buttons(ctx); },
                                              [&] { Backgrounds(ctx); },
                                              [&] {
                                                Save(ctx, "ui/app_icon.png", 512, 512,
                                                     [](cairo_t* cr) { DrawAppIcon(cr, 512); });
                                                Save(ctx, "ui/title.png", 1200, 260, [](cairo_t* cr) {
                                                  const char* word = "Bimsy Toddlers";
                                                  cairo_set_source_rgba(cr, 0.2, 0.2, 0.45, 0.25);
                                                  // The same word 4 pixels right and 6 down in a
                                                  // translucent dark tone serves as the shadow, so it
                                                  // has to be drawn before the pink one.
                                                  CentredText(cr, word, 604, 136, 150, true);
                                                  SetColor(cr, Hex(0xff7aa8));
                                                  CentredText(cr, word, 600, 130, 150, true);
                                                });
                                              }};
  RunParallel(ctx, tasks);
  MakeFamilyArt(ctx);
  // Reads the pictures back from the ui folder, so it must follow all the steps that write there.
  FolderSheet(ctx, "ui", "interface");
}

void MakePlaytimeArt(const Context& ctx) {
  std::vector<std::function<void()>> tasks;
  tasks.push_back([&] {
    Save(ctx, "playtime/bubble.png", 256, 256, [](cairo_t* cr) {
      DrawBubble(cr, 70, {{{0, 0.85, 0.95, 1, 0.12}, {0.8, 0.75, 0.9, 1, 0.35}, {1, 0.95, 0.85, 1, 0.85}}}, 0.9, 26,
                 13);
    });
  });
  for (const Theme& t : Themes()) {
    // t refers to the entry in the theme table itself, not to the loop variable's storage, so it
    // stays valid after the loop moves on, as long as the table is not changed.
    tasks.push_back([&ctx, &t] {
      // Each theme gets its own generator from the run's seed and its name, so its backdrop does
      // not depend on which thread draws it or when.
      Rng rng(ItemSeed(ctx.seed, "playtime/" + t.playtime));
      Image bg(1024, 768);
      {
        Cr cr(bg);
        DrawBackdrop(cr, t, rng, 1024, 768);
      }
      WritePng(bg, ctx.out / ("playtime/background_" + t.playtime + ".png"));
      for (int k = 1; k <= 6; ++k) {
        // Repeats the list when a theme has fewer than six pictures: with four, k = 5 uses the
        // first again. The list must not be empty, as its size is the divisor.
        const std::string& code = t.emoji[static_cast<size_t>(k - 1) % t.emoji.size()];
        Image e = RenderSvg(EmojiFile(ctx, code), 200);
        Image plain(256, 256);
        {
          Cr cr(plain);
          // 28 + 200 + 28 = 256 centres the picture.
          Blit(cr, e, 28, 28);
        }
        WritePng(plain, ctx.out / ("playtime/" + t.playtime + "_" + std::to_string(k) + ".png"));
        Image bubbled(256, 256);
        {
          Cr cr(bubbled);
          // At 0.76 the 200-pixel picture is 152 wide, and 52 + 152 + 52 = 256 keeps it centred
          // with room for the rim.
          Blit(cr, e, 52, 52, 0.76);
          // Painted after the picture, so the bubble's haze and shine lie over it and it looks
          // enclosed.
          DrawBubble(cr, 80, {{{0, 1, 1, 1, 0.05}, {0.8, 0.8, 0.92, 1, 0.3}, {1, 0.95, 0.88, 1, 0.85}}}, 0.85, 24, 12);
        }
        WritePng(bubbled, ctx.out / ("playtime/" + t.playtime + "_bubble_" + std::to_string(k) + ".png"));
      }
    });
  }
  RunParallel(ctx, tasks);
  // Loads the finished files from disk, so it has to wait until the tasks have run.
  FolderSheet(ctx, "playtime", "playtime");
}

}  // namespace contentgen
