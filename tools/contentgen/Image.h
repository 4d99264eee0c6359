// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace contentgen {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};
Rgba Hex(uint32_t rgb, double a = 1.0);
Rgba Mix(const Rgba& x, const Rgba& y, double t);

struct PixRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};

// An ARGB32 cairo surface with single ownership.
class Image {
 public:
  Image() = default;
  Image(int w, int h);
  ~Image();
  Image(Image&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Image& operator=(Image&& o) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int w() const;
  int h() const;
  bool Valid() const { return s_ != nullptr; }
  cairo_surface_t* surface() const { return s_; }
  uint32_t* Row(int y);
  const uint32_t* Row(int y) const;

 private:
  cairo_surface_t* s_ = nullptr;
};

// A drawing context on an image, destroyed with the scope.
class Cr {
 public:
  explicit Cr(Image& img) : c_(cairo_create(img.surface())) {}
  ~Cr() { cairo_destroy(c_); }
  Cr(const Cr&) = delete;
  Cr& operator=(const Cr&) = delete;
  operator cairo_t*() const { return c_; }

 private:
  cairo_t* c_;
};

void SetColor(cairo_t* cr, const Rgba& c);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void StarPath(cairo_t* cr, double cx, double cy, double rOut, double rIn, int points, double rotDeg);
void HeartPath(cairo_t* cr, double cx, double cy, double size);
// Text in the app's child-friendly font, centred on (cx, cy).
void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, bool bold);

// Renders an SVG file into a size x size square (throws on an unreadable file).
Image RenderSvg(const std::filesystem::path& file, int size);
// Bounds of the pixels whose alpha exceeds the threshold.
PixRect AlphaBounds(const Image& img, int threshold = 10);
Image Crop(const Image& img, const PixRect& r);
Image Scaled(const Image& img, int w, int h);
Image FlipX(const Image& img);
// Rotates every pixel's hue by the given degrees (a recoloured look-alike).
Image HueShift(const Image& img, double degrees);
// Mean absolute difference of premultiplied channels, 0-255; images must match in size.
double MeanDiff(const Image& a, const Image& b);

// Paints img with its top-left at (x, y), scaled by s.
void Blit(cairo_t* cr, const Image& img, double x, double y, double s = 1.0, double alpha = 1.0);
// Fills the shape of img's alpha with one colour.
void Silhouette(cairo_t* cr, const Image& img, double x, double y, double s, const Rgba& c);
// A line of the given width around the shape of img, with a faint fill inside.
void Outline(cairo_t* cr, const Image& img, double x, double y, double s, double width, const Rgba& line,
             const Rgba& fill);

// Writes a PNG (cairo writes no time stamp, so equal pixels give equal files).
void WritePng(const Image& img, const std::filesystem::path& path);

}  // namespace contentgen
