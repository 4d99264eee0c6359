// SPDX-License-Identifier: GPL-3.0-or-later
#include "Image.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace contentgen {

// Colour arithmetic, shape paths, SVG loading and pixel work on cairo ARGB32 pictures. The path
// functions leave a path on the context and paint nothing, so the caller picks the source and then
// fills or strokes. Pixel loops go through Row, which flushes pending drawing first; a loop that
// writes through it must call cairo_surface_mark_dirty afterwards. Stored pixels are
// premultiplied, so a colour channel may not exceed its alpha, while Rgba values are not
// premultiplied. Functions that make a picture return a new Image and leave the input pixels as
// they were.
Rgba Hex(uint32_t rgb, double a) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

Rgba Mix(const Rgba& x, const Rgba& y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Image::Image(int w, int h) : s_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {
  // Cairo reports failure through an error surface, not a null pointer, hence the status check.
  // The destructor does not run when a constructor throws, so the surface is released here.
  if (cairo_surface_status(s_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s_);
    s_ = nullptr;
    throw std::runtime_error("cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " picture");
  }
}

Image::~Image() {
  if (s_) cairo_surface_destroy(s_);
}

Image& Image::operator=(Image&& o) noexcept {
  // Without the self-check the surface would be destroyed and then kept.
  if (this != &o) {
    if (s_) cairo_surface_destroy(s_);
    s_ = o.s_;
    o.s_ = nullptr;
  }
  return *this;
}

// A default-made or moved-from image counts as 0 x 0, so pixel loops over it do nothing.
int Image::w() const { return s_ ? cairo_image_surface_get_width(s_) : 0; }
int Image::h() const { return s_ ? cairo_image_surface_get_height(s_) : 0; }

uint32_t* Image::Row(int y) {
  cairo_surface_flush(s_);
  // The stride is in bytes and may be larger than 4 * w, so the offset is added before the cast to
  // pixels. y is not checked.
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s_) +
                                     static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s_));
}

const uint32_t* Image::Row(int y) const {
  cairo_surface_flush(s_);
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s_) +
                                           static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s_));
}

void SetColor(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Capping the radius at half the shorter side keeps the corner arcs from overlapping; 296 x 60
  // with r = 30 gives a pill.
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  // cairo_arc joins its start to the current point with a line, so the four arcs in this order
  // draw the straight edges too.
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double rOut, double rIn, int points, double rotDeg) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    // Minus 90 degrees puts the first tip at the top. Outer and inner corners alternate at steps
    // of pi / points, which is 36 degrees for five points.
    double a = (rotDeg - 90.0) * std::numbers::pi / 180.0 + i * std::numbers::pi / points;
    double r = (i % 2 == 0) ? rOut : rIn;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

void HeartPath(cairo_t* cr, double cx, double cy, double s) {
  cairo_new_sub_path(cr);
  // Starts at the lower tip, climbs the left side to the dip above the centre, and comes back down
  // the mirrored right side.
  cairo_move_to(cr, cx, cy + 0.42 * s);
  cairo_curve_to(cr, cx - 0.55 * s, cy + 0.05 * s, cx - 0.55 * s, cy - 0.45 * s, cx, cy - 0.2 * s);
  cairo_curve_to(cr, cx + 0.55 * s, cy - 0.45 * s, cx + 0.55 * s, cy + 0.05 * s, cx, cy + 0.42 * s);
  cairo_close_path(cr);
}

void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, bool bold) {
  cairo_select_font_face(cr, "Comic Neue", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Centres the ink, not the advance box. With cx = 100, width 40 and x_bearing 2 the pen starts
  // at 78 and the ink runs from 80 to 120. The height depends on the letters in the text.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

Image RenderSvg(const std::filesystem::path& file, int size) {
  GError* err = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_file(file.c_str(), &err);
  if (!h) {
    std::string msg = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    throw std::runtime_error("cannot read " + file.string() + ": " + msg);
  }
  Image img(size, size);
  {
    Cr cr(img);
    // The viewport has librsvg fit the document to the square, whatever size the SVG itself
    // states.
    RsvgRectangle vp{0, 0, static_cast<double>(size), static_cast<double>(size)};
    if (!rsvg_handle_render_document(h, cr, &vp, &err)) {
      std::string msg = err ? err->message : "unknown error";
      if (err) g_error_free(err);
      // The handle has no owning wrapper, so this path has to release it before throwing.
      g_object_unref(h);
      throw std::runtime_error("cannot draw " + file.string() + ": " + msg);
    }
  }
  g_object_unref(h);
  return img;
}

PixRect AlphaBounds(const Image& img, int threshold) {
  // The bounds start inside out; x1 stays -1 when no pixel passes the threshold, and the result is
  // then an empty rectangle.
  int x0 = img.w(), y0 = img.h(), x1 = -1, y1 = -1;
  for (int y = 0; y < img.h(); ++y) {
    const uint32_t* row = img.Row(y);
    for (int x = 0; x < img.w(); ++x) {
      if (static_cast<int>(row[x] >> 24) > threshold) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) return {};
  // Both ends are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Image Crop(const Image& img, const PixRect& r) {
  Image out(r.w, r.h);
  Cr cr(out);
  // The negative offset brings the corner of r to (0, 0). Parts of r outside img stay transparent.
  cairo_set_source_surface(cr, img.surface(), -r.x, -r.y);
  cairo_paint(cr);
  return out;
}

Image Scaled(const Image& img, int w, int h) {
  Image out(w, h);
  Cr cr(out);
  cairo_scale(cr, static_cast<double>(w) / img.w(), static_cast<double>(h) / img.h());
  cairo_set_source_surface(cr, img.surface(), 0, 0);
  // The filter belongs to the pattern that cairo_set_source_surface has just made, so it must be
  // set after that call.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  return out;
}

Image FlipX(const Image& img) {
  Image out(img.w(), img.h());
  for (int y = 0; y < img.h(); ++y) {
    const uint32_t* src = img.Row(y);
    uint32_t* dst = out.Row(y);
    for (int x = 0; x < img.w(); ++x) dst[x] = src[img.w() - 1 - x];
  }
  // Tells cairo the pixels were changed directly, so that it does not go on using cached content.
  cairo_surface_mark_dirty(out.surface());
  return out;
}

Image HueShift(const Image& img, double degrees) {
  Image out(img.w(), img.h());
  // Rotation about the grey axis in RGB space: cheap and keeps brightness.
  double a = degrees * std::numbers::pi / 180.0;
  // Each matrix row sums to c + 3k = 1, so greys come out unchanged.
  double c = std::cos(a), s = std::sin(a), k = (1.0 - c) / 3.0, q = std::sqrt(1.0 / 3.0) * s;
  double m[3][3] = {{c + k, k - q, k + q}, {k + q, c + k, k - q}, {k - q, k + q, c + k}};
  for (int y = 0; y < img.h(); ++y) {
    const uint32_t* src = img.Row(y);
    uint32_t* dst = out.Row(y);
    for (int x = 0; x < img.w(); ++x) {
      uint32_t p = src[x];
      double in[3] = {static_cast<double>((p >> 16) & 0xff), static_cast<double>((p >> 8) & 0xff),
                      static_cast<double>(p & 0xff)};
      uint32_t alpha = p >> 24;
      uint32_t o[3];
      for (int i = 0; i < 3; ++i) {
        double v = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
        // Strong colours can be turned out of range. The upper limit is alpha, not 255, because
        // the channels are premultiplied.
        o[i] = static_cast<uint32_t>(std::clamp(std::lround(v), 0L, static_cast<long>(alpha)));
      }
      dst[x] = (alpha << 24) | (o[0] << 16) | (o[1] << 8) | o[2];
    }
  }
  cairo_surface_mark_dirty(out.surface());
  return out;
}

double MeanDiff(const Image& a, const Image& b) {
  if (a.w() != b.w() || a.h() != b.h()) throw std::runtime_error("MeanDiff: sizes differ");
  double sum = 0;
  for (int y = 0; y < a.h(); ++y) {
    const uint32_t* ra = a.Row(y);
    const uint32_t* rb = b.Row(y);
    for (int x = 0; x < a.w(); ++x)
      for (int sh = 0; sh < 32; sh += 8)
        sum += std::abs(static_cast<int>((ra[x] >> sh) & 0xff) - static_cast<int>((rb[x] >> sh) & 0xff));
  }
  // Alpha counts as a fourth channel: opaque black against opaque white gives 3 * 255 / 4 =
  // 191.25.
  return sum / (4.0 * a.w() * a.h());
}

void Blit(cairo_t* cr, const Image& img, double x, double y, double s, double alpha) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  cairo_set_source_surface(cr, img.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void Silhouette(cairo_t* cr, const Image& img, double x, double y, double s, const Rgba& c) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  SetColor(cr, c);
  // Uses the alpha of img and ignores its colours; the alpha of c weakens the result further.
  cairo_mask_surface(cr, img.surface(), 0, 0);
  cairo_restore(cr);
}

void Outline(cairo_t* cr, const Image& img, double x, double y, double s, double width, const Rgba& line,
             const Rgba& fill) {
  // Room for the line on each side plus two spare pixels for soft edges: width 5 gives a pad of 7.
  int pad = static_cast<int>(std::ceil(width)) + 2;
  Image tmp(static_cast<int>(std::ceil(img.w() * s)) + 2 * pad, static_cast<int>(std::ceil(img.h() * s)) + 2 * pad);
  {
    Cr t(tmp);
    cairo_translate(t, pad, pad);
    cairo_scale(t, s, s);
    cairo_set_source_rgba(t, 1, 1, 1, 1);
    // The shape stamped around a circle gives a line of even width.
    for (int i = 0; i < 16; ++i) {
      double a = i * std::numbers::pi / 8;
      // The offset is divided by s because the context is scaled; on the picture it comes out as
      // width pixels again.
      cairo_mask_surface(t, img.surface(), width / s * std::cos(a), width / s * std::sin(a));
    }
    // Cuts the shape itself out of the stamped blob, leaving a ring, so the line colour does not
    // lie under a translucent fill.
    cairo_set_operator(t, CAIRO_OPERATOR_DEST_OUT);
    cairo_mask_surface(t, img.surface(), 0, 0);
  }
  cairo_save(cr);
  SetColor(cr, line);
  // The ring's own padding is taken off so that it lines up with the silhouette drawn at (x, y).
  cairo_mask_surface(cr, tmp.surface(), x - pad, y - pad);
  cairo_restore(cr);
  Silhouette(cr, img, x, y, s, fill);
}

void WritePng(const Image& img, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  cairo_surface_flush(img.surface());
  // Written beside the target and then renamed, so a failed write leaves no half-made picture
  // under the final name.
  auto tmp = path;
  tmp += ".tmp";
  if (cairo_surface_write_to_png(img.surface(), tmp.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path.string());
  std::filesystem::rename(tmp, path);
}

}  // namespace contentgen
