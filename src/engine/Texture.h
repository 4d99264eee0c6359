// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Texture;

namespace engine {

// A picture uploaded to the renderer. Shared through TexturePtr: the texture
// cache holds one reference, every picture showing it another, so "unload
// unused" frees exactly those nobody else holds. Destroy() frees the pixels at
// once (a picture's cleanup); a destroyed texture draws nothing.
class Texture {
 public:
  Texture(SDL_Texture* handle, int width, int height, std::string name = {});
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // The picture's own size, in which sources, frames and layouts are given.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The texels kept: fewer than the picture's own where it is drawn smaller.
  int PixelWidth() const { return pixelWidth_; }
  int PixelHeight() const { return pixelHeight_; }
  bool Scaled() const { return pixelWidth_ != width_ || pixelHeight_ != height_; }
  // Texels kept per texel of the picture's own.
  float Scale() const { return width_ > 0 ? static_cast<float>(pixelWidth_) / static_cast<float>(width_) : 1.0f; }
  // Says the texels stand for a picture of this size (kept smaller).
  void SetPictureSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // The URL or resource path it was loaded from ("" when made in code).
  const std::string& Name() const { return name_; }
  bool Valid() const { return handle_ != nullptr; }
  // Unique for the run: a new picture never takes an old one's number, even at the same address.
  uint64_t Serial() const { return serial_; }
  // Every texel fully opaque: drawn without blending when the tint is opaque too.
  bool Opaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  void Destroy();
  // Its texels are let go until it is drawn again (a picture nobody shows);
  // the picture's loader decodes it again then.
  void Release();
  bool Released() const { return released_; }

  // The largest size it was drawn at, in window pixels per texel of the
  // picture's own, since its texels were made or let go (0: not drawn).
  float DrawnScale() const { return drawnScale_; }
  // The renderer's count of frames when it was last drawn.
  uint64_t DrawnInFrame() const { return drawnInFrame_; }
  void NoteDrawn(float scale, uint64_t frame) const {
    drawnScale_ = std::max(drawnScale_, scale);
    drawnInFrame_ = frame;
  }
  // Takes over another texture's pixels (a picture that arrived after it was
  // asked for): everything holding this one shows it from now on.
  void Adopt(Texture& other);

  // For the renderer only.
  SDL_Texture* Handle() const { return handle_; }
  // A copy of the texels (ARGB, row by row) kept for small pictures when
  // drawing in software, where turned pictures are drawn by our own code.
  const std::vector<uint32_t>& CpuPixels() const { return cpuPixels_; }
  void SetCpuPixels(std::vector<uint32_t> pixels) { cpuPixels_ = std::move(pixels); }
  // Large pictures drawn in software: the handle is an ARGB streaming
  // texture whose lock shows its own texels (no second copy is kept).
  bool LockReadable() const { return lockReadable_; }
  void SetLockReadable(bool on) { lockReadable_ = on; }

 private:
  SDL_Texture* handle_ = nullptr;
  uint64_t serial_ = 0;
  int width_ = 0;
  int height_ = 0;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  bool released_ = false;
  mutable float drawnScale_ = 0.0f;
  mutable uint64_t drawnInFrame_ = 0;
  std::string name_;
  bool opaque_ = false;
  bool lockReadable_ = false;
  std::vector<uint32_t> cpuPixels_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
