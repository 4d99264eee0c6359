// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

namespace {
// Clamps before scaling, so a tint above 1 cannot wrap round in the byte; 0.5 gives 127.5, which
// rounds to 128.
Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Decides whether DrawQueue may copy the picture without blending. A format with no alpha mask
// counts as opaque. An alpha format that cannot be scanned here as plain 32-bit pixels gets false,
// which costs speed but not correctness, as blending draws an opaque picture the same way.
bool AllOpaque(SDL_Surface* s) {
  if (!s->format->Amask) return true;
  if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
  const Uint32 mask = s->format->Amask;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] & mask) != mask) return false;
    }
  }
  return true;
}

// Without an engine there is no log to reach, and the message is dropped.
void LogError(const std::string& text) {
  if (Engine::Exists()) Engine::Get().log().Error(text);
}

// The result of Place. `center` is the pivot measured from the quad's own top-left corner, and
// `dst` is the quad before turning, so dst's origin plus center gives anchor.
struct Placed {
  glm::vec2 anchor;  // the pivot, in SDL pixels (origin top-left)
  float w = 0.0f, h = 0.0f;
  bool fx = false, fy = false;
  SDL_FPoint center;
  SDL_FRect dst;
};

// Where an item lands on the output, its picture there or not; false when
// it draws nothing.
bool PlaceAny(const DrawItem& it, const Camera* camera, bool world, float outH, Placed& p) {
  float ppu = 1.0f;
  if (world) {
    const glm::vec3 local = glm::inverse(camera->object().Rotation()) * (it.position - camera->object().Position());
    if (local.z < camera->nearClip || local.z > camera->farClip) return false;
    const glm::vec3 s = camera->WorldToScreenPoint(it.position);
    p.anchor = {s.x, outH - s.y};
    ppu = camera->PixelsPerUnit(it.position);
  } else {
    p.anchor = {it.position.x, outH - it.position.y};
  }
  const glm::vec2 px = it.size * it.scale * ppu;
  p.w = std::abs(px.x);
  p.h = std::abs(px.y);
  if (p.w < 0.01f || p.h < 0.01f || it.tint.a <= 0.0f) return false;
  // A negative scale mirrors, like a flip.
  p.fx = it.flipX != (px.x < 0.0f);
  p.fy = it.flipY != (px.y < 0.0f);
  // Mirroring happens about the pivot.
  const float pivX = p.fx ? 1.0f - it.pivot.x : it.pivot.x;
  const float pivY = p.fy ? 1.0f - it.pivot.y : it.pivot.y;
  p.center = {pivX * p.w, (1.0f - pivY) * p.h};
  p.dst = {p.anchor.x - p.center.x, p.anchor.y - p.center.y, p.w, p.h};
  return true;
}

bool Place(const DrawItem& it, const Camera* camera, bool world, float outH, Placed& p) {
  if (it.texture && !it.texture->Valid()) return false;
  return PlaceAny(it, camera, world, outH, p);
}

// Tells the picture how large it is drawn in this frame (its loader keeps texels to match).
void NoteDrawn(const DrawItem& it, const Placed& p, uint64_t frame) {
  const Texture& t = *it.texture;
  const bool framed = it.frame.w > 0 && it.frame.h > 0 && it.source.w > 0 && it.source.h > 0;
  const bool whole = it.source.w <= 0 || it.source.h <= 0;
  // Texels kept across the drawn width and height.
  const int tw = framed ? it.frame.w : whole ? t.PixelWidth() : it.source.w;
  const int th = framed ? it.frame.h : whole ? t.PixelHeight() : it.source.h;
  if (tw <= 0 || th <= 0) return;
  t.NoteDrawn(std::max(p.w / static_cast<float>(tw), p.h / static_cast<float>(th)) * t.Scale(), frame);
}

// A rectangle in the picture's own texels, in the texels kept.
int ScaledEdge(int v, float k) { return static_cast<int>(std::floor(static_cast<float>(v) * k + 0.5f)); }
TexRect ScaledRect(const TexRect& r, float k) {
  const int x0 = ScaledEdge(r.x, k), y0 = ScaledEdge(r.y, k);
  return {x0, y0, std::max(1, ScaledEdge(r.x + r.w, k) - x0), std::max(1, ScaledEdge(r.y + r.h, k) - y0)};
}

// Sources and frames are given in the picture's own texels; a picture kept
// smaller is sampled in its own.
DrawItem InKeptTexels(const DrawItem& item) {
  if (!item.texture || !item.texture->Scaled()) return item;
  DrawItem it = item;
  const float kx = item.texture->Scale();
  if (it.source.w > 0 && it.source.h > 0) {
    it.source = ScaledRect(it.source, kx);
    if (it.frame.w > 0 && it.frame.h > 0) it.frame = ScaledRect(it.frame, kx);
  }
  return it;
}

// A framed item is a part cut from a larger picture: `source` is the part's rectangle in the
// texture, while `frame` holds its offset inside the full picture and that picture's size. The
// sizes must be positive, as frame.w and frame.h are divided by.
bool Framed(const DrawItem& it) {
  return it.texture && it.frame.w > 0 && it.frame.h > 0 && it.source.w > 0 && it.source.h > 0;
}

// What a placed item covers in its own quad's pixels (0..w, 0..h before
// turning; a framed picture may reach past its frame), mirrored as drawn.
SDL_FRect LocalCover(const DrawItem& it, const Placed& p) {
  if (!Framed(it)) return {0.0f, 0.0f, p.w, p.h};
  const float kx = p.w / static_cast<float>(it.frame.w), ky = p.h / static_cast<float>(it.frame.h);
  float x = static_cast<float>(it.frame.x) * kx, y = static_cast<float>(it.frame.y) * ky;
  const float w = static_cast<float>(it.source.w) * kx, h = static_cast<float>(it.source.h) * ky;
  // Mirroring moves the part to the other side of its frame: in a quad 100 wide, a part at 10 with
  // width 30 lands at 100 - 10 - 30 = 60.
  if (p.fx) x = p.w - x - w;
  if (p.fy) y = p.h - y - h;
  // The union with the frame's quad, so the cover is at least the quad even when the part is
  // smaller.
  const float x0 = std::min(0.0f, x), y0 = std::min(0.0f, y);
  return {x0, y0, std::max(p.w, x + w) - x0, std::max(p.h, y + h) - y0};
}
}  // namespace

// A null SDL renderer is accepted; the size then reads as 0 by 0 and CreateTexture returns null.
// The blend mode set here is the resting state that DrawQueue restores when it ends.
Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {
  if (sdl_) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() = default;

int Renderer::Width() const {
  int w = 0, h = 0;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  return w;
}

int Renderer::Height() const {
  int w = 0, h = 0;
  if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
  return h;
}

namespace {
// In software, a large picture (an atlas) as a streaming texture the direct
// samplers can read through a lock, checked to show what was put in; null
// when that does not hold.
SDL_Texture* ReadableTexture(SDL_Renderer* sdl, SDL_Surface* surface) {
  // Converted first, so that the texture and the rows compared below share one layout, ARGB8888,
  // which is also what the direct samplers expect.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, argb->w, argb->h);
  bool ok = t && SDL_UpdateTexture(t, nullptr, argb->pixels, argb->pitch) == 0;
  void* px = nullptr;
  int pitch = 0;
  if (ok && SDL_LockTexture(t, nullptr, &px, &pitch) == 0) {
    // SDL promises only write access to a locked texture, so reading back is tried on the first,
    // middle and last rows; for a height of 512 these are 0, 256 and 511. Rows are compared one at
    // a time because the two pitches may differ.
    for (int y : {0, argb->h / 2, argb->h - 1}) {
      ok = ok && std::memcmp(static_cast<const uint8_t*>(px) + static_cast<ptrdiff_t>(y) * pitch,
                             static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch,
                             static_cast<size_t>(argb->w) * 4) == 0;
    }
    SDL_UnlockTexture(t);
  } else {
    ok = false;
  }
  SDL_FreeSurface(argb);
  // A texture that failed the check is destroyed, and the caller makes an ordinary one from the
  // surface.
  if (!ok && t) {
    SDL_DestroyTexture(t);
    t = nullptr;
  }
  return t;
}
}  // namespace

TexturePtr Renderer::CreateTexture(SDL_Surface* surface, const std::string& name) {
  if (!surface || !sdl_) return nullptr;
  // In software the samplers read a streaming texture's own texels; a copy
  // is kept only where SDL's lock would not show them.
  SDL_Texture* readable = softTarget_ ? ReadableTexture(sdl_, surface) : nullptr;
  SDL_Texture* t = readable ? readable : SDL_CreateTextureFromSurface(sdl_, surface);
  if (!t) {
    LogError("renderer: cannot make a texture of " + (name.empty() ? std::string("a picture") : name) + ": " +
             SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto tex = std::make_shared<Texture>(t, surface->w, surface->h, name);
  tex->SetOpaque(AllOpaque(surface));
  tex->SetLockReadable(readable != nullptr);
  if (softTarget_ && !readable) {
    if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
      std::vector<uint32_t> px(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
      for (int y = 0; y < argb->h; ++y) {
        std::memcpy(&px[static_cast<size_t>(y) * static_cast<size_t>(argb->w)],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch,
                    static_cast<size_t>(argb->w) * 4);
      }
      tex->SetCpuPixels(std::move(px));
      SDL_FreeSurface(argb);
    }
  }
  return tex;
}

TexturePtr Renderer::CreateTextureRGBA(const uint8_t* pixels, int width, int height, const std::string& name) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  // The surface borrows the caller's pixels, which must be tightly packed RGBA rows. CreateTexture
  // only reads them and copies what it keeps, so the cast is harmless and the caller may release
  // them after the return.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    LogError(std::string("renderer: cannot wrap pixels: ") + SDL_GetError());
    return nullptr;
  }
  TexturePtr t = CreateTexture(s, name);
  SDL_FreeSurface(s);
  return t;
}

void Renderer::Submit(const DrawItem& item) { world_.push_back({InKeptTexels(item), 0, order_++}); }

void Renderer::SubmitScreen(const DrawItem& item, int layer) {
  screen_.push_back({InKeptTexels(item), layer, order_++});
}

// Draws even if Gather finds nothing changed. A caller that wants to skip such frames calls Gather
// itself, then DrawGathered or DropGathered.
void Renderer::Render(World& world, const Camera* camera) {
  Gather(world, camera);
  DrawGathered();
}

namespace {
// FNV-1a over the bytes of plain values.
struct Hasher {
  // Values are hashed by their bytes in memory, so Add suits plain types without padding, whose
  // stray bytes could differ between equal values. A pointer contributes its address, not what it
  // points to.
  uint64_t h = 1469598103934665603ull;
  template <class T>
  void Add(const T& v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
  }
};

// Covers the fields that affect how an item looks. A new field that changes the picture must be
// added here, or Gather would report no change and a partial redraw would leave the item stale.
void AddItem(Hasher& hs, const DrawItem& it, int layer) {
  hs.Add(it.texture);
  if (it.texture) {
    // The serial goes in beside the pointer, because a new texture can be allocated at a freed
    // one's address.
    hs.Add(it.texture->Serial());
    hs.Add(it.texture->Valid());
  }
  hs.Add(it.source);
  hs.Add(it.frame);
  hs.Add(it.size);
  hs.Add(it.pivot);
  hs.Add(it.position);
  hs.Add(it.scale);
  hs.Add(it.rotation);
  hs.Add(it.tint);
  hs.Add(it.flipX);
  hs.Add(it.flipY);
  hs.Add(it.blend);
  hs.Add(it.clip);
  hs.Add(layer);
}
}  // namespace

// Hashes what affects the picture as a whole: output size, camera placement, lens and clear
// colour. Kept apart from the items because a change here moves or recolours everything, which
// rules out a partial redraw.
uint64_t Renderer::CameraSignature(const Camera* camera) const {
  Hasher hs;
  hs.Add(Width());
  hs.Add(Height());
  hs.Add(camera);
  if (camera) {
    hs.Add(camera->object().Position());
    hs.Add(camera->object().Rotation());
    hs.Add(camera->orthographic);
    hs.Add(camera->size);
    hs.Add(camera->fov);
    hs.Add(camera->nearClip);
    hs.Add(camera->farClip);
    hs.Add(camera->clearColor);
    hs.Add(camera->ScreenSize());
  }
  return hs.h;
}

uint64_t Renderer::Signature(const Camera* camera) const {
  Hasher hs;
  hs.Add(CameraSignature(camera));
  for (const auto* queue : {&world_, &screen_}) {
    // The queue lengths mark where one queue ends, so moving an item from the end of the world
    // queue to the start of the screen queue still changes the hash.
    hs.Add(queue->size());
    for (const Queued& q : *queue) AddItem(hs, q.item, q.layer);
  }
  return hs.h;
}

Renderer::Box Renderer::Intersect(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void Renderer::MatchUnchanged(const std::vector<Footprint>& before, const std::vector<Footprint>& now,
                              std::vector<char>& keptBefore, std::vector<char>& keptNow) {
  keptBefore.assign(before.size(), 0);
  keptNow.assign(now.size(), 0);
  // The same start and end, then the longest common run of the middle.
  size_t head = 0;
  while (head < before.size() && head < now.size() && before[head].hash == now[head].hash) {
    keptBefore[head] = keptNow[head] = 1;
    ++head;
  }
  size_t tail = 0;
  while (tail < before.size() - head && tail < now.size() - head &&
         before[before.size() - 1 - tail].hash == now[now.size() - 1 - tail].hash) {
    keptBefore[before.size() - 1 - tail] = keptNow[now.size() - 1 - tail] = 1;
    ++tail;
  }
  const size_t n = before.size() - head - tail, m = now.size() - head - tail;
  if (n == 0 || m == 0 || n * m > kMaxMatchCells) return;  // too many: all of the middle is drawn again
  // lcs[i][j]: the longest common run of before[head + i..] and now[head + j..].
  std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      at(i, j) =
          before[head + i].hash == now[head + j].hash ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (before[head + i].hash == now[head + j].hash) {
      keptBefore[head + i] = keptNow[head + j] = 1;
      ++i, ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
}

std::vector<Renderer::Box> Renderer::DirtyRegion(const std::vector<Box>& boxes, int width, int height) {
  // Tiles touched by a box, as runs along each row of tiles, and a run joined
  // to the one above when it spans the same tiles: few rectangles that cover
  // the boxes (and a tile's rounding), never one box that also covers the
  // space between them.
  std::vector<Box> out;
  if (width <= 0 || height <= 0 || boxes.empty()) return out;
  const int cols = (width + kDirtyTile - 1) / kDirtyTile, rows = (height + kDirtyTile - 1) / kDirtyTile;
  std::vector<uint8_t> marked(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
  for (const Box& b : boxes) {
    if (b.Empty()) continue;
    const int c0 = std::max(0, b.x0 / kDirtyTile), c1 = std::min(cols - 1, (b.x1 - 1) / kDirtyTile);
    const int r0 = std::max(0, b.y0 / kDirtyTile), r1 = std::min(rows - 1, (b.y1 - 1) / kDirtyTile);
    for (int r = r0; r <= r1; ++r) {
      std::fill_n(marked.begin() + static_cast<std::ptrdiff_t>(r) * cols + c0, c1 - c0 + 1, uint8_t{1});
    }
  }
  std::vector<size_t> open, next;  // rectangles of `out` that end at the row above
  for (int r = 0; r < rows; ++r) {
    next.clear();
    const int y0 = r * kDirtyTile, y1 = std::min(height, y0 + kDirtyTile);
    for (int c = 0; c < cols;) {
      if (!marked[static_cast<size_t>(r) * cols + c]) {
        ++c;
        continue;
      }
      int e = c;
      while (e < cols && marked[static_cast<size_t>(r) * cols + e]) ++e;
      const int x0 = c * kDirtyTile, x1 = std::min(width, e * kDirtyTile);
      auto above = std::find_if(open.begin(), open.end(), [&](size_t k) { return out[k].x0 == x0 && out[k].x1 == x1; });
      if (above != open.end()) {
        out[*above].y1 = y1;
        next.push_back(*above);
      } else {
        out.push_back({x0, y0, x1, y1});
        next.push_back(out.size() - 1);
      }
      c = e;
    }
    open.swap(next);
  }
  return out;
}

void Renderer::Footprints(const std::vector<Queued>& items, const Camera* camera, bool world,
                          std::vector<Footprint>& out) {
  const float outH = static_cast<float>(Height());
  for (const Queued& q : items) {
    Hasher hs;
    AddItem(hs, q.item, q.layer);
    hs.Add(world);
    Footprint f{hs.h, {}, q.order, q.item.texture};
    Placed pl;
    if (q.item.texture && (!world || camera) && PlaceAny(q.item, camera, world, outH, pl))
      NoteDrawn(q.item, pl, framesDrawn_);
    if ((!world || camera) && Place(q.item, camera, world, outH, pl)) {
      const SDL_FRect cover = LocalCover(q.item, pl);
      float x0 = pl.dst.x + cover.x, y0 = pl.dst.y + cover.y;
      float x1 = x0 + cover.w, y1 = y0 + cover.h;
      if (q.item.rotation != 0.0f) {
        // The turned quad's bounding box, about the pivot.
        const float a = glm::radians(-q.item.rotation);
        const float c = std::cos(a), s = std::sin(a);
        x0 = y0 = 1e9f;
        x1 = y1 = -1e9f;
        const float cx0 = cover.x, cy0 = cover.y, cx1 = cover.x + cover.w, cy1 = cover.y + cover.h;
        const glm::vec2 corners[4] = {{cx0, cy0}, {cx1, cy0}, {cx1, cy1}, {cx0, cy1}};
        for (const auto& k : corners) {
          const glm::vec2 d = k - glm::vec2(pl.center.x, pl.center.y);
          const glm::vec2 pt{pl.anchor.x + d.x * c - d.y * s, pl.anchor.y + d.x * s + d.y * c};
          x0 = std::min(x0, pt.x), x1 = std::max(x1, pt.x);
          y0 = std::min(y0, pt.y), y1 = std::max(y1, pt.y);
        }
      }
      // A pixel more each side: rounding and the software renderer's own edges.
      f.bounds = {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                  static_cast<int>(std::ceil(x1)) + 1, static_cast<int>(std::ceil(y1)) + 1};
    }
    out.push_back(f);
  }
}

// Collects the frame's items and tells whether the picture would differ from the one last drawn.
// Items already submitted stay in the queues and are drawn too, so a second Gather without
// DrawGathered or DropGathered in between would queue the drawables twice.
bool Renderer::Gather(World& world, const Camera* camera) {
  if (!camera) camera = Camera::Main(world);
  const auto& drawables = world.Drawables();
  for (size_t i = 0; i < drawables.size(); ++i) {
    if (drawables[i].component->ActiveAndEnabled()) drawables[i].drawable->Draw(*this);
  }
  // Kept as a bare pointer and read again in DrawGathered, so the camera must live until then.
  gatheredCamera_ = camera;
  gathered_ = Signature(camera);
  // True before the first drawing as well, when there is no earlier signature to compare with.
  return !drawnValid_ || gathered_ != drawn_;
}

// Ends a frame that need not be drawn. drawn_ is left alone, so the next Gather still compares
// with the picture that was really drawn.
void Renderer::DropGathered() {
  world_.clear();
  screen_.clear();
  order_ = 0;
}

void Renderer::SetSoftwareWindow(SDL_Window* window) {
  softWindow_ = window;
  // Fetched at once rather than at the first frame, since CreateTexture looks at softTarget_ to
  // decide which readable form to keep. Null switches direct and partial drawing off.
  softTarget_ = window ? SDL_GetWindowSurface(window) : nullptr;
}

void Renderer::DrawGathered() {
  if (softWindow_) softTarget_ = SDL_GetWindowSurface(softWindow_);
  const Camera* camera = gatheredCamera_;
  drawn_ = gathered_;
  drawnValid_ = true;
  const glm::vec4 clear = camera ? camera->clearColor : glm::vec4(0, 0, 0, 1);
  lastItems_ = world_.size() + screen_.size();
  ++framesDrawn_;

  // Far first; the stable sort keeps submission order among equal depths.
  std::stable_sort(world_.begin(), world_.end(),
                   [](const Queued& a, const Queued& b) { return a.item.position.z > b.item.position.z; });
  std::stable_sort(screen_.begin(), screen_.end(), [](const Queued& a, const Queued& b) { return a.layer < b.layer; });

  // A software target keeps its picture between frames: when the same items
  // are drawn and only some changed, only the boxes they cover (before and
  // now) are drawn again and shown.
  partialPending_ = false;
  partialRects_.clear();
  lastShift_ = kUnknownShift;
  bool partial = false;
  std::vector<Footprint> now;
  now.reserve(world_.size() + screen_.size());
  Footprints(world_, camera, true, now);
  Footprints(screen_, nullptr, false, now);
  const uint64_t cam = CameraSignature(camera);
  const int outW = Width(), outH = Height();
  if (footprintsValid_ && footprintSurface_ == softTarget_ && footprintCamera_ == cam) {
    const Box screen{0, 0, outW, outH};
    // Items drawn the same in the same order are kept; the others (gone,
    // new, changed) are drawn again where they were and where they are.
    std::vector<char> keptBefore, keptNow;
    MatchUnchanged(footprints_, now, keptBefore, keptNow);
    std::vector<Box> boxes;
    std::vector<const Footprint*> gone, come;
    for (size_t i = 0; i < footprints_.size(); ++i) {
      if (!keptBefore[i]) gone.push_back(&footprints_[i]);
    }
    for (size_t i = 0; i < now.size(); ++i) {
      if (!keptNow[i]) come.push_back(&now[i]);
    }
    for (const auto* list : {&gone, &come}) {
      for (const Footprint* f : *list) {
        const Box k = Intersect(f->bounds, screen);
        if (!k.Empty()) boxes.push_back(k);
      }
    }
    // How far things moved: each changed picture against the nearest place
    // the same picture had (one that appears or goes is not a movement).
    lastShift_ = 0.0f;
    if (gone.size() * come.size() > kMaxShiftPairs) {
      lastShift_ = kUnknownShift;
    } else {
      for (const Footprint* f : come) {
        if (f->bounds.Empty()) continue;
        float nearest = -1.0f;
        for (const Footprint* g : gone) {
          if (g->texture != f->texture || g->bounds.Empty()) continue;
          const float d = static_cast<float>(
              std::max({std::abs(g->bounds.x0 - f->bounds.x0), std::abs(g->bounds.x1 - f->bounds.x1),
                        std::abs(g->bounds.y0 - f->bounds.y0), std::abs(g->bounds.y1 - f->bounds.y1)}));
          if (nearest < 0.0f || d < nearest) nearest = d;
        }
        lastShift_ = std::max(lastShift_, nearest);
      }
    }
    if (softTarget_) {
      partialRects_ = DirtyRegion(boxes, outW, outH);
      long area = 0;
      for (const Box& r : partialRects_) area += Area(r);
      // Much of the picture anyway: one whole frame is as cheap.
      partial = area * 10 < Area(screen) * 6;
    }
  }
  footprintsValid_ = true;
  footprintSurface_ = softTarget_;
  footprintCamera_ = cam;
  SDL_SetRenderDrawColor(sdl_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
  if (partial) {
    partialPending_ = true;
    for (const Box& box : partialRects_) {
      const SDL_Rect r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
      SDL_RenderSetClipRect(sdl_, &r);
      SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
      SDL_RenderFillRect(sdl_, nullptr);
      SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
      dirty_ = &box;
      if (camera) DrawQueue(world_, camera, true, now.data());
      DrawQueue(screen_, nullptr, false, now.data() + world_.size());
      dirty_ = nullptr;
      pixelsDrawn_ += static_cast<uint64_t>(Area(box));
    }
  } else {
    partialRects_.clear();
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_RenderClear(sdl_);
    if (camera) DrawQueue(world_, camera, true);
    DrawQueue(screen_, nullptr, false);
    pixelsDrawn_ += static_cast<uint64_t>(std::max(0, outW)) * static_cast<uint64_t>(std::max(0, outH));
  }
  footprints_ = std::move(now);
  SDL_RenderSetClipRect(sdl_, nullptr);
  world_.clear();
  screen_.clear();
  order_ = 0;
}

void Renderer::DrawQueue(std::vector<Queued>& items, const Camera* camera, bool world, const Footprint* bounds) {
  const float outH = static_cast<float>(Height());
  SDL_Rect clipRect{0, 0, 0, 0};
  // Drawing a part: everything is clipped to it.
  SDL_Rect dirty{0, 0, 0, 0};
  if (dirty_) dirty = {dirty_->x0, dirty_->y0, dirty_->x1 - dirty_->x0, dirty_->y1 - dirty_->y0};
  bool clipSet = false;  // SDL's clip rectangle is clipRect (else none)
  for (size_t k = 0; k < items.size(); ++k) {
    const DrawItem& it = items[k].item;
    if (dirty_ && bounds && Intersect(bounds[k].bounds, *dirty_).Empty()) continue;
    Placed pl;
    if (!Place(it, camera, world, outH, pl)) continue;
    const glm::vec2 anchor = pl.anchor;
    const float w = pl.w, h = pl.h;
    const bool fx = pl.fx, fy = pl.fy;
    const SDL_FPoint center = pl.center;
    const SDL_FRect dst = pl.dst;

    bool want = false;
    SDL_Rect r{0, 0, 0, 0};
    if (!world && it.clip.z > 0.0f && it.clip.w > 0.0f) {
      r = {static_cast<int>(std::floor(it.clip.x)), static_cast<int>(std::floor(outH - it.clip.y - it.clip.w)),
           static_cast<int>(std::ceil(it.clip.z)), static_cast<int>(std::ceil(it.clip.w))};
      want = true;
      if (dirty_ && !SDL_IntersectRect(&r, &dirty, &r)) continue;
    } else if (dirty_) {
      r = dirty;
      want = true;
    }
    if (want && (!clipSet || !SDL_RectEquals(&r, &clipRect))) {
      SDL_RenderSetClipRect(sdl_, &r);
      clipRect = r;
      clipSet = true;
    } else if (!want && clipSet) {
      SDL_RenderSetClipRect(sdl_, nullptr);
      clipSet = false;
    }
    const bool clipping = clipSet;

    SDL_BlendMode blend = it.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    // Opaque pictures copy straight, which the software renderer does far faster.
    if (it.texture && it.texture->Opaque() && it.tint.a >= 1.0f && it.blend == BlendMode::Alpha)
      blend = SDL_BLENDMODE_NONE;
    if (it.texture) {
      SDL_Texture* t = it.texture->Handle();
      SDL_SetTextureColorMod(t, ToByte(it.tint.r), ToByte(it.tint.g), ToByte(it.tint.b));
      SDL_SetTextureAlphaMod(t, ToByte(it.tint.a));
      SDL_SetTextureBlendMode(t, blend);
      SDL_Rect src{it.source.x, it.source.y, it.source.w, it.source.h};
      const bool whole = it.source.w <= 0 || it.source.h <= 0;
      const int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
      if (Framed(it)) {
        // Drawn as the whole frame would be: straight ones texel for texel as
        // SDL's software renderer scales the frame, turned or mirrored ones by
        // the direct sampler, on GL the part's own rectangle of the frame's.
        if (it.rotation == 0.0f && flip == 0 && blend == SDL_BLENDMODE_BLEND &&
            DrawFramedDirect(it, dst, clipping ? &clipRect : nullptr)) {
          // drawn straight into the target
        } else if (DrawTurnedDirect(it, anchor, {center.x, center.y}, {w, h}, fx, fy, clipping ? &clipRect : nullptr,
                                    blend == SDL_BLENDMODE_ADD)) {
          // drawn straight into the target
        } else {
          const float kx = w / static_cast<float>(it.frame.w), ky = h / static_cast<float>(it.frame.h);
          float px = static_cast<float>(it.frame.x) * kx, py = static_cast<float>(it.frame.y) * ky;
          const float pw = static_cast<float>(it.source.w) * kx, ph = static_cast<float>(it.source.h) * ky;
          if (fx) px = w - px - pw;
          if (fy) py = h - py - ph;
          const SDL_FRect part{dst.x + px, dst.y + py, pw, ph};
          const SDL_FPoint pivot{center.x - px, center.y - py};
          SDL_RenderCopyExF(sdl_, t, &src, &part, -it.rotation, &pivot, static_cast<SDL_RendererFlip>(flip));
        }
      } else if (it.rotation == 0.0f && flip == 0) {
        // Scaled straight by our own sampler where it can read the texels:
        // SDL's own stretch works through the whole picture under a clip.
        DrawItem framed = it;
        framed.source = whole ? TexRect{0, 0, it.texture->PixelWidth(), it.texture->PixelHeight()} : it.source;
        framed.frame = {0, 0, framed.source.w, framed.source.h};
        if ((blend != SDL_BLENDMODE_BLEND && blend != SDL_BLENDMODE_NONE) ||
            !DrawFramedDirect(framed, dst, clipping ? &clipRect : nullptr, blend == SDL_BLENDMODE_NONE)) {
          SDL_RenderCopyF(sdl_, t, whole ? nullptr : &src, &dst);
        }
      } else if (it.rotation != 0.0f && DrawTurnedDirect(it, anchor, {center.x, center.y}, {w, h}, fx, fy,
                                                         clipping ? &clipRect : nullptr, blend == SDL_BLENDMODE_ADD)) {
        // drawn straight into the target
      } else {
        SDL_RenderCopyExF(sdl_, t, whole ? nullptr : &src, &dst, -it.rotation, &center,
                          static_cast<SDL_RendererFlip>(flip));
      }
    } else if (it.rotation == 0.0f && blend != SDL_BLENDMODE_ADD &&
               FillDirect(dst, clipping ? &clipRect : nullptr, it.tint, blend == SDL_BLENDMODE_BLEND)) {
      // drawn straight into the target
    } else if (it.rotation == 0.0f) {
      SDL_SetRenderDrawBlendMode(sdl_, blend);
      SDL_SetRenderDrawColor(sdl_, ToByte(it.tint.r), ToByte(it.tint.g), ToByte(it.tint.b), ToByte(it.tint.a));
      SDL_RenderFillRectF(sdl_, &dst);
    } else {
      // A turned solid quad: two triangles about the pivot.
      const float a = glm::radians(-it.rotation);
      const float c = std::cos(a), s = std::sin(a);
      const SDL_Color col{ToByte(it.tint.r), ToByte(it.tint.g), ToByte(it.tint.b), ToByte(it.tint.a)};
      SDL_Vertex v[4];
      const glm::vec2 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
      for (int i = 0; i < 4; ++i) {
        const glm::vec2 d = corners[i] - glm::vec2(center.x, center.y);
        v[i].position = {anchor.x + d.x * c - d.y * s, anchor.y + d.x * s + d.y * c};
        v[i].color = col;
        v[i].tex_coord = {0, 0};
      }
      const int idx[6] = {0, 1, 2, 0, 2, 3};
      SDL_SetRenderDrawBlendMode(sdl_, blend);
      SDL_RenderGeometry(sdl_, nullptr, v, 4, idx, 6);
    }
  }
  if (clipSet) SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

// The check shared by the direct loops, which read and write pixels as 32-bit words in this
// layout. Elsewhere they return false and SDL draws.
bool Renderer::DirectTarget() const {
  // Four bytes a pixel, blue lowest; a window's top byte is unused.
  return softTarget_ && (softTarget_->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                         softTarget_->format->format == SDL_PIXELFORMAT_RGB888);
}

// Fills an upright solid quad. True means nothing is left to do, which includes a quad wholly
// outside the surface or clip; false sends the caller to SDL.
bool Renderer::FillDirect(const SDL_FRect& dst, const SDL_Rect* clip, glm::vec4 tint, bool blend) {
  if (!DirectTarget()) return false;
  // Both edges are rounded and the width is taken from them, so touching quads neither overlap nor
  // leave a gap: x 10.4 with width 5.2 covers 10 up to 16, and a neighbour starting at 15.6 begins
  // at 16.
  SDL_Rect r{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
             static_cast<int>(std::lround(dst.x + dst.w)) - static_cast<int>(std::lround(dst.x)),
             static_cast<int>(std::lround(dst.y + dst.h)) - static_cast<int>(std::lround(dst.y))};
  const SDL_Rect bounds{0, 0, softTarget_->w, softTarget_->h};
  if (!SDL_IntersectRect(&r, &bounds, &r)) return true;
  if (clip && !SDL_IntersectRect(&r, clip, &r)) return true;
  // Earlier draw calls are queued inside SDL; they must land first.
  SDL_RenderFlush(sdl_);
  if (SDL_MUSTLOCK(softTarget_) && SDL_LockSurface(softTarget_) != 0) return false;
  // Two channels per 32-bit lane (red/blue, alpha/green), weights out of 256.
  const uint32_t a8 = blend ? ToByte(tint.a) : 255u;
  // Stretches 0..255 to 0..256 so the weights add up to 256 and the division becomes a shift.
  // Alpha 255 gives 256 and replaces the pixel entirely; 128 gives 129 against 127.
  const uint32_t wa = a8 + (a8 >> 7), wd = 256u - wa;
  const uint32_t src =
      0xFF000000u | (uint32_t{ToByte(tint.r)} << 16) | (uint32_t{ToByte(tint.g)} << 8) | uint32_t{ToByte(tint.b)};
  // A channel times its weight is at most 255 * 256 = 65280, and so is the weighted sum, so a lane
  // cannot spill into its neighbour.
  const uint32_t srb = (src & 0x00FF00FFu) * wa;
  const uint32_t sag = ((src >> 8) & 0x00FF00FFu) * wa;
  for (int y = r.y; y < r.y + r.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(softTarget_->pixels) +
                                            static_cast<ptrdiff_t>(y) * softTarget_->pitch) +
                r.x;
    const int n = r.w;
    for (int x = 0; x < n; ++x) {
      const uint32_t p = row[x];
      // At alpha 128, 200 over 100 gives (100 * 127 + 200 * 129) >> 8 = 150. Red and blue are
      // shifted down into place, whereas alpha and green already sit in the right bytes and just
      // need the mask.
      const uint32_t rb = (((p & 0x00FF00FFu) * wd + srb) >> 8) & 0x00FF00FFu;
      const uint32_t ag = (((p >> 8) & 0x00FF00FFu) * wd + sag) & 0xFF00FF00u;
      row[x] = rb | ag;
    }
  }
  if (SDL_MUSTLOCK(softTarget_)) SDL_UnlockSurface(softTarget_);
  return true;
}

namespace {
// Two 16-bit lanes (bits 0–15 and 16–31), each below 65280, divided by 255
// rounding down: exactly as x / 255 would, two channels at a time.
inline uint32_t Div255Lanes(uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu; }

// A picture's texels for the direct samplers: its CPU copy, or its readable
// streaming texture, locked while this lives.
class Texels {
 public:
  explicit Texels(const Texture& t) {
    const auto& cpu = t.CpuPixels();
    if (!cpu.empty() && cpu.size() == static_cast<size_t>(t.PixelWidth()) * static_cast<size_t>(t.PixelHeight())) {
      p_ = cpu.data();
      pitch_ = t.PixelWidth();
    } else if (t.LockReadable()) {
      void* px = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(t.Handle(), nullptr, &px, &pitch) == 0) {
        p_ = static_cast<const uint32_t*>(px);
        pitch_ = pitch / 4;
        locked_ = t.Handle();
      }
    }
  }
  ~Texels() {
    if (locked_) SDL_UnlockTexture(locked_);
  }
  Texels(const Texels&) = delete;
  Texels& operator=(const Texels&) = delete;
  bool Ok() const { return p_ != nullptr; }
  const uint32_t* Row(int y) const { return p_ + static_cast<ptrdiff_t>(y) * pitch_; }

 private:
  const uint32_t* p_ = nullptr;
  int pitch_ = 0;
  SDL_Texture* locked_ = nullptr;
};
}  // namespace

bool Renderer::DrawTurnedDirect(const DrawItem& it, glm::vec2 anchor, glm::vec2 center, glm::vec2 size, bool fx,
                                bool fy, const SDL_Rect* clip, bool additive) {
  // SDL's software renderer turns a copy by building a rotated surface every
  // time; for the many small turned pictures of an effect we sample directly.
  if (!DirectTarget()) return false;
  const Texels tex(*it.texture);
  const int tw = it.texture->PixelWidth(), th = it.texture->PixelHeight();
  if (!tex.Ok()) return false;
  const bool whole = it.source.w <= 0 || it.source.h <= 0;
  const int sx = whole ? 0 : std::clamp(it.source.x, 0, tw - 1), sy = whole ? 0 : std::clamp(it.source.y, 0, th - 1);
  const int sw = whole ? tw : std::min(it.source.w, tw - sx), sh = whole ? th : std::min(it.source.h, th - sy);
  if (sw <= 0 || sh <= 0) return false;
  // A framed part is sampled in its whole frame's texels, then shifted into the part.
  const bool framed = Framed(it);
  const int fw = framed ? it.frame.w : sw, fh = framed ? it.frame.h : sh;
  const int ox = framed ? it.frame.x : 0, oy = framed ? it.frame.y : 0;
  float cx0 = 0.0f, cy0 = 0.0f, cx1 = size.x, cy1 = size.y;
  if (framed) {
    Placed p;
    p.w = size.x;
    p.h = size.y;
    p.fx = fx;
    p.fy = fy;
    const SDL_FRect cover = LocalCover(it, p);
    cx0 = cover.x, cy0 = cover.y, cx1 = cover.x + cover.w, cy1 = cover.y + cover.h;
  }

  const float a = glm::radians(-it.rotation);
  const float c = std::cos(a), s = std::sin(a);
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  const glm::vec2 corners[4] = {{cx0, cy0}, {cx1, cy0}, {cx1, cy1}, {cx0, cy1}};
  for (const auto& k : corners) {
    const glm::vec2 d = k - center;
    const glm::vec2 p{anchor.x + d.x * c - d.y * s, anchor.y + d.x * s + d.y * c};
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  SDL_Rect r{static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)), 0, 0};
  r.w = static_cast<int>(std::ceil(maxX)) - r.x;
  r.h = static_cast<int>(std::ceil(maxY)) - r.y;
  const SDL_Rect bounds{0, 0, softTarget_->w, softTarget_->h};
  if (!SDL_IntersectRect(&r, &bounds, &r)) return true;
  if (clip && !SDL_IntersectRect(&r, clip, &r)) return true;

  SDL_RenderFlush(sdl_);  // earlier queued draws land first
  if (SDL_MUSTLOCK(softTarget_) && SDL_LockSurface(softTarget_) != 0) return false;
  const uint32_t mr = ToByte(it.tint.r), mg = ToByte(it.tint.g), mb = ToByte(it.tint.b), ma = ToByte(it.tint.a);
  const bool plain = mr == 255u && mg == 255u && mb == 255u && ma == 255u;  // the tint changes nothing
  const float su = static_cast<float>(fw) / size.x, sv = static_cast<float>(fh) / size.y;
  for (int y = r.y; y < r.y + r.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(softTarget_->pixels) +
                                            static_cast<ptrdiff_t>(y) * softTarget_->pitch);
    const float qy = static_cast<float>(y) + 0.5f - anchor.y;
    // The pixels of this row that can fall inside the turned quad (with a
    // margin; each is still checked), rather than all of its bounding box.
    double lo = -1e9, hi = 1e9;
    auto within = [&](double base, double slope, double from, double to) {
      if (std::abs(slope) < 1e-9) {
        if (base < from || base > to) lo = 1e9;
        return;
      }
      double t0 = (from - base) / slope, t1 = (to - base) / slope;
      if (t0 > t1) std::swap(t0, t1);
      lo = std::max(lo, t0), hi = std::min(hi, t1);
    };
    constexpr double kMargin = 2.0;
    within(qy * s + center.x, c, cx0 - kMargin, cx1 + kMargin);
    within(qy * c + center.y, -s, cy0 - kMargin, cy1 + kMargin);
    if (lo > hi) continue;
    const int xs = std::max(r.x, static_cast<int>(std::floor(lo + anchor.x - 0.5)) - 1);
    const int xe = std::min(r.x + r.w, static_cast<int>(std::ceil(hi + anchor.x - 0.5)) + 2);
    for (int x = xs; x < xe; ++x) {
      const float qx = static_cast<float>(x) + 0.5f - anchor.x;
      const float lx = qx * c + qy * s + center.x, ly = -qx * s + qy * c + center.y;
      int u = 0, v = 0;
      if (framed) {
        u = static_cast<int>(std::floor(lx * su));
        v = static_cast<int>(std::floor(ly * sv));
        if (fx) u = fw - 1 - u;
        if (fy) v = fh - 1 - v;
        u -= ox;
        v -= oy;
        if (u < 0 || v < 0 || u >= sw || v >= sh) continue;
      } else {
        if (lx < 0.0f || ly < 0.0f || lx >= size.x || ly >= size.y) continue;
        u = std::min(static_cast<int>(lx * su), sw - 1), v = std::min(static_cast<int>(ly * sv), sh - 1);
        if (fx) u = sw - 1 - u;
        if (fy) v = sh - 1 - v;
      }
      const uint32_t t = tex.Row(sy + v)[sx + u];
      uint32_t ta, trb, tg;  // the tinted texel: alpha, red and blue in lanes, green
      if (plain) {
        ta = t >> 24, trb = t & 0x00FF00FFu, tg = (t >> 8) & 255u;
      } else {
        ta = ((t >> 24) * ma + 127) / 255;
        trb = ((((t >> 16) & 255u) * mr + 127) / 255 << 16) | ((t & 255u) * mb + 127) / 255;
        tg = (((t >> 8) & 255u) * mg + 127) / 255;
      }
      if (ta == 0) continue;
      const uint32_t d = row[x];
      if (additive) {
        const uint32_t add = Div255Lanes(trb * ta + 0x007F007Fu);
        const uint32_t dr = std::min(255u, ((d >> 16) & 255u) + (add >> 16));
        const uint32_t db = std::min(255u, (d & 255u) + (add & 255u));
        const uint32_t dg = std::min(255u, ((d >> 8) & 255u) + (tg * ta + 127) / 255);
        row[x] = (d & 0xFF000000u) | (dr << 16) | (dg << 8) | db;
      } else {
        // (t × ta + d × (255 − ta) + 127) / 255 a channel; alpha ta + (da × (255 − ta) + 127) / 255.
        const uint32_t ia = 255u - ta;
        const uint32_t rb = Div255Lanes(trb * ta + (d & 0x00FF00FFu) * ia + 0x007F007Fu);
        const uint32_t ag = Div255Lanes(((d >> 8) & 0x00FF00FFu) * ia + tg * ta + 0x007F007Fu) + (ta << 16);
        row[x] = rb | (ag << 8);
      }
    }
  }
  if (SDL_MUSTLOCK(softTarget_)) SDL_UnlockSurface(softTarget_);
  return true;
}

bool Renderer::DrawFramedDirect(const DrawItem& it, const SDL_FRect& dst, const SDL_Rect* clip, bool opaque) {
  // The frame's rectangle in whole pixels and its texels picked by 16.16
  // steps from the middle of the first, as SDL's software renderer scales a
  // picture, so a trimmed frame lands on the very pixels of the whole one;
  // texels outside the part are the frame's empty border.
  if (!DirectTarget()) return false;
  const Texels tex(*it.texture);
  const int tw = it.texture->PixelWidth(), th = it.texture->PixelHeight();
  if (!tex.Ok()) return false;
  const int sx = it.source.x, sy = it.source.y, sw = it.source.w, sh = it.source.h;
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx + sw > tw || sy + sh > th) return false;
  const int X = static_cast<int>(dst.x), Y = static_cast<int>(dst.y);
  const int W = static_cast<int>(dst.w), H = static_cast<int>(dst.h);
  if (W <= 0 || H <= 0) return true;
  const uint32_t incx = (static_cast<uint32_t>(it.frame.w) << 16) / static_cast<uint32_t>(W);
  const uint32_t incy = (static_cast<uint32_t>(it.frame.h) << 16) / static_cast<uint32_t>(H);
  // The pixels whose texels fall in the part (the part may reach past the frame).
  auto first = [](int o, uint32_t inc) {  // first pixel index j with texel(j) >= o
    const int64_t want = static_cast<int64_t>(o) << 16;
    int64_t j = (want - static_cast<int64_t>(inc / 2) + static_cast<int64_t>(inc) - 1) / static_cast<int64_t>(inc);
    while (j > INT32_MIN && static_cast<int64_t>(inc / 2) + (j - 1) * static_cast<int64_t>(inc) >= want) --j;
    while (static_cast<int64_t>(inc / 2) + j * static_cast<int64_t>(inc) < want) ++j;
    return j;
  };
  const int64_t i0 = first(it.frame.x, incx), i1 = first(it.frame.x + sw, incx);
  const int64_t j0 = first(it.frame.y, incy), j1 = first(it.frame.y + sh, incy);
  SDL_Rect r{static_cast<int>(X + i0), static_cast<int>(Y + j0), static_cast<int>(i1 - i0), static_cast<int>(j1 - j0)};
  const SDL_Rect bounds{0, 0, softTarget_->w, softTarget_->h};
  if (!SDL_IntersectRect(&r, &bounds, &r)) return true;
  if (clip && !SDL_IntersectRect(&r, clip, &r)) return true;

  SDL_RenderFlush(sdl_);  // earlier queued draws land first
  if (SDL_MUSTLOCK(softTarget_) && SDL_LockSurface(softTarget_) != 0) return false;
  const uint32_t mr = ToByte(it.tint.r), mg = ToByte(it.tint.g), mb = ToByte(it.tint.b), ma = ToByte(it.tint.a);
  const bool modColor = mr != 255u || mg != 255u || mb != 255u, modAlpha = ma != 255u;
  // Each column's texel, worked out once.
  std::vector<int> cols(static_cast<size_t>(r.w));
  for (int x = r.x; x < r.x + r.w; ++x) {
    const int64_t i = x - X;
    cols[static_cast<size_t>(x - r.x)] =
        static_cast<int>((static_cast<int64_t>(incx / 2) + i * static_cast<int64_t>(incx)) >> 16) - it.frame.x;
  }
  const uint32_t* lastRow = nullptr;  // opaque: the row drawn just above, and its texel row
  int lastV = -1;
  for (int y = r.y; y < r.y + r.h; ++y) {
    const int64_t j = y - Y;
    const int v =
        static_cast<int>((static_cast<int64_t>(incy / 2) + j * static_cast<int64_t>(incy)) >> 16) - it.frame.y;
    const uint32_t* srow = tex.Row(sy + v) + sx;
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(softTarget_->pixels) +
                                            static_cast<ptrdiff_t>(y) * softTarget_->pitch);
    if (opaque && lastRow && v == lastV) {
      // Enlarged: the same texels as the row above, copied rather than sampled again.
      std::memcpy(row + r.x, lastRow + r.x, static_cast<size_t>(r.w) * 4);
      continue;
    }
    if (opaque) {
      lastRow = row;
      lastV = v;
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint32_t t = srow[cols[static_cast<size_t>(x - r.x)]];
        uint32_t tr = (t >> 16) & 255u, tg = (t >> 8) & 255u, tb = t & 255u;
        if (modColor) tr = tr * mr / 255u, tg = tg * mg / 255u, tb = tb * mb / 255u;
        row[x] = 0xFF000000u | (tr << 16) | (tg << 8) | tb;
      }
      continue;
    }
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint32_t t = srow[cols[static_cast<size_t>(x - r.x)]];
      // SDL's blend of a straight-alpha picture, rounding down as it does.
      uint32_t tr = (t >> 16) & 255u, tg = (t >> 8) & 255u, tb = t & 255u, ta = t >> 24;
      if (modAlpha) ta = ta * ma / 255u;
      if (ta == 0u) continue;  // leaves the pixel as it is
      if (ta == 255u && !modColor) {
        row[x] = t | 0xFF000000u;
        continue;
      }
      if (modColor) tr = tr * mr / 255u, tg = tg * mg / 255u, tb = tb * mb / 255u;
      // Each term rounded down on its own: t × ta / 255 + d × (255 − ta) / 255, alpha ta + da × (255 − ta) / 255.
      const uint32_t d = row[x], ia = 255u - ta;
      const uint32_t rb = Div255Lanes(((tr << 16) | tb) * ta) + Div255Lanes((d & 0x00FF00FFu) * ia);
      const uint32_t ag = Div255Lanes(((d >> 8) & 0x00FF00FFu) * ia) + tg * ta / 255u + (ta << 16);
      row[x] = rb | (ag << 8);
    }
  }
  if (SDL_MUSTLOCK(softTarget_)) SDL_UnlockSurface(softTarget_);
  return true;
}

void Renderer::Present() {
  if (partialPending_ && softWindow_) {
    SDL_RenderFlush(sdl_);
    std::vector<SDL_Rect> rects;
    for (const Box& b : partialRects_) rects.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(softWindow_, rects.data(), static_cast<int>(rects.size()));
    partialPending_ = false;
  } else if (sdl_) {
    SDL_RenderPresent(sdl_);
  }
  ++presents_;
}

// A position outside the output and a failed read both give four zeros, which looks the same as a
// fully transparent black pixel. The bounds test comes first and also stops a null renderer, whose
// size is 0.
glm::u8vec4 Renderer::ReadPixel(int x, int y) const {
  Uint32 p = 0;
  const SDL_Rect r{x, y, 1, 1};
  if (x < 0 || y < 0 || x >= Width() || y >= Height() ||
      SDL_RenderReadPixels(sdl_, &r, SDL_PIXELFORMAT_RGBA32, &p, 4) != 0) {
    return glm::u8vec4(0);
  }
  // RGBA32 fixes the order of the bytes in memory whatever the machine's byte order, so the
  // channels are picked as bytes.
  const auto* b = reinterpret_cast<const Uint8*>(&p);
  return {b[0], b[1], b[2], b[3]};
}

// Pixels come row by row from the top, tightly packed, so (x, y) is at y * Width() + x. An output
// without pixels or a failed read gives an empty vector.
std::vector<glm::u8vec4> Renderer::ReadFrame() const {
  std::vector<glm::u8vec4> out(static_cast<size_t>(Width()) * static_cast<size_t>(Height()));
  if (out.empty() || SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), Width() * 4) != 0) {
    return {};
  }
  return out;
}

bool Renderer::SaveScreenshot(const std::filesystem::path& file) const {
  const int w = Width(), h = Height();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
  if (ok) {
    std::error_code ec;
    // A failure to make the folder is not reported here; saving then fails and is logged below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    ok = IMG_SavePNG(s, file.string().c_str()) == 0;
  }
  // Covers both a failed read and a failed save, as ok carries either result.
  if (!ok) LogError("renderer: cannot save " + file.string() + ": " + SDL_GetError());
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine
