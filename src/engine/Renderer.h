// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/Texture.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;
struct SDL_Rect;
struct SDL_FRect;

namespace engine {

class Camera;
class Renderer;
class World;

// A rectangle of texels; w or h <= 0 means the whole texture.
struct TexRect {
  int x = 0, y = 0, w = 0, h = 0;
};

enum class BlendMode { Alpha, Additive };

// One textured (or, without a texture, solid) quad.
//
// World items: `position` is the world point of the pivot, its z the depth
// (smaller is nearer, drawn later); `size` is in world units.
// Screen items: `position.xy` is in window pixels, origin bottom-left, z is
// ignored; `size` is in pixels.
// The quad is size × scale, placed so that `pivot` (0–1 from its bottom-left
// corner) sits on `position`, and turned by `rotation` degrees
// counter-clockwise about the pivot (the view axis).
struct DrawItem {
  const Texture* texture = nullptr;  // the owner keeps it alive for the frame
  TexRect source;
  // A picture trimmed of its empty borders: `source` sits at (x, y) of a
  // whole frame of w × h texels, which `size` and `pivot` describe (x, y may
  // be negative and the source may reach past the frame). w <= 0: the
  // source is the whole picture.
  TexRect frame;
  glm::vec2 size{1.0f};
  glm::vec2 pivot{0.5f};
  glm::vec3 position{0.0f};
  glm::vec2 scale{1.0f};
  float rotation = 0.0f;
  glm::vec4 tint{1.0f};  // multiplies the texels (or is the colour); alpha included
  bool flipX = false;
  bool flipY = false;
  BlendMode blend = BlendMode::Alpha;
  // Screen items only: clip to this rectangle (x, y, w, h in window pixels,
  // origin bottom-left); w <= 0 means no clipping.
  glm::vec4 clip{0.0f};
};

// Components that show something implement Drawable as well as Component;
// every frame the renderer calls Draw on the active, enabled ones, which
// submit their items.
class Drawable {
 public:
  virtual ~Drawable() = default;
  virtual void Draw(Renderer& renderer) = 0;
};

// Draws a frame with SDL_Renderer: the main camera's clear colour, the world
// items sorted by depth (far first; equal depths keep submission order), then
// the screen items by layer (lower first; equal layers keep submission order).
class Renderer {
 public:
  explicit Renderer(SDL_Renderer* sdl);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Output size in pixels (the window's drawable size or the offscreen target).
  int Width() const;
  int Height() const;
  glm::vec2 Size() const { return {static_cast<float>(Width()), static_cast<float>(Height())}; }

  // Textures. Failures log and return null.
  TexturePtr CreateTexture(SDL_Surface* surface, const std::string& name = {});
  TexturePtr CreateTextureRGBA(const uint8_t* pixels, int width, int height, const std::string& name = {});

  // Submitting, from Drawable::Draw (or any time before Render).
  void Submit(const DrawItem& item);
  void SubmitScreen(const DrawItem& item, int layer = 0);

  // One frame: gathers the world's Drawables, then draws everything submitted
  // through `camera` (the main camera when null) and clears the queues.
  void Render(World& world, const Camera* camera = nullptr);
  // Render in two halves. Gather collects the items; it returns whether the
  // picture would differ from the last one drawn (items, camera, output size).
  // DrawGathered draws them; DropGathered throws them away instead.
  bool Gather(World& world, const Camera* camera = nullptr);
  void DrawGathered();
  void DropGathered();
  // The next frame is drawn whatever it shows, all of it (the window lost its picture).
  void Invalidate() {
    drawnValid_ = false;
    footprintsValid_ = false;
  }
  // In software, a frame where only some items changed redraws (and in a
  // window shows) just the few rectangles they cover, old place and new.
  bool LastWasPartial() const { return partialPending_; }
  // Output pixels drawn over by the frames so far (a whole frame counts all of them).
  uint64_t PixelsDrawn() const { return pixelsDrawn_; }
  // Frames drawn so far (whole or in part).
  uint64_t FramesDrawn() const { return framesDrawn_; }
  // How far, in output pixels, the edges of the items that changed in the
  // last frame drawn moved at most; kUnknownShift when it was another
  // picture (other items, another view or size).
  float LastShift() const { return lastShift_; }
  static constexpr float kUnknownShift = 1e30f;
  // The grid, in output pixels, that the redrawn rectangles keep to.
  static constexpr int kDirtyTile = 32;
  void Present();
  size_t PresentCount() const { return presents_; }

  // The last rendered frame. Pixel origin is top-left, as in the saved picture.
  glm::u8vec4 ReadPixel(int x, int y) const;
  // The whole frame, row by row from the top (empty when it cannot be read).
  std::vector<glm::u8vec4> ReadFrame() const;
  bool SaveScreenshot(const std::filesystem::path& file) const;

  size_t LastItemCount() const { return lastItems_; }
  SDL_Renderer* Handle() const { return sdl_; }
  // The surface a software renderer draws into (headless): flat fills are
  // blended straight into it, which SDL's per-pixel fill is far too slow for.
  void SetSoftwareTarget(SDL_Surface* target) { softTarget_ = target; }
  // A software renderer in a window: its surface is the target (it changes when the window is resized).
  void SetSoftwareWindow(SDL_Window* window);

 private:
  struct Queued {
    DrawItem item;
    int layer;
    uint32_t order;
  };
  bool DirectTarget() const;
  bool FillDirect(const SDL_FRect& dst, const SDL_Rect* clip, glm::vec4 tint, bool blend);
  bool DrawTurnedDirect(const DrawItem& it, glm::vec2 anchor, glm::vec2 center, glm::vec2 size, bool fx, bool fy,
                        const SDL_Rect* clip, bool additive);
  // `opaque`: copied over what is there (no blending).
  bool DrawFramedDirect(const DrawItem& it, const SDL_FRect& dst, const SDL_Rect* clip, bool opaque = false);

  uint64_t Signature(const Camera* camera) const;
  uint64_t CameraSignature(const Camera* camera) const;
  // Output pixels, origin top-left, x1 and y1 past the end.
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
  };
  struct Footprint {
    uint64_t hash;
    Box bounds;          // empty: draws nothing
    uint32_t order = 0;  // when it was submitted: the same item from frame to frame
    const Texture* texture = nullptr;
  };
  static Box Intersect(const Box& a, const Box& b);
  static long Area(const Box& b) { return b.Empty() ? 0L : static_cast<long>(b.x1 - b.x0) * (b.y1 - b.y0); }
  // Marks the items of two frames that are drawn alike and in the same order.
  static void MatchUnchanged(const std::vector<Footprint>& before, const std::vector<Footprint>& now,
                             std::vector<char>& keptBefore, std::vector<char>& keptNow);
  static constexpr size_t kMaxMatchCells = 250000;
  static constexpr size_t kMaxShiftPairs = 1000000;
  // Rectangles, not overlapping, that cover the boxes (within an output of width × height).
  static std::vector<Box> DirtyRegion(const std::vector<Box>& boxes, int width, int height);
  void Footprints(const std::vector<Queued>& items, const Camera* camera, bool world, std::vector<Footprint>& out);
  // `bounds`: the items' footprints, for skipping those outside the part being drawn.
  void DrawQueue(std::vector<Queued>& items, const Camera* camera, bool world, const Footprint* bounds = nullptr);

  SDL_Renderer* sdl_ = nullptr;
  SDL_Surface* softTarget_ = nullptr;
  SDL_Window* softWindow_ = nullptr;
  const Camera* gatheredCamera_ = nullptr;
  uint64_t gathered_ = 0;
  uint64_t drawn_ = 0;
  bool drawnValid_ = false;
  size_t presents_ = 0;
  // Partial redraws (software targets) and what moved.
  std::vector<Footprint> footprints_;
  bool footprintsValid_ = false;
  uint64_t footprintCamera_ = 0;
  SDL_Surface* footprintSurface_ = nullptr;
  const Box* dirty_ = nullptr;  // while drawing a part
  std::vector<Box> partialRects_;
  bool partialPending_ = false;
  uint64_t pixelsDrawn_ = 0;
  uint64_t framesDrawn_ = 0;
  float lastShift_ = kUnknownShift;
  std::vector<Queued> world_;
  std::vector<Queued> screen_;
  uint32_t order_ = 0;
  size_t lastItems_ = 0;
};

}  // namespace engine
