// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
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

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The URL or resource path it was loaded from ("" when made in code).
  const std::string& Name() const { return name_; }
  bool Valid() const { return handle_ != nullptr; }
  // Unique for the run: a new picture never takes an old one's number, even at the same address.
  uint64_t Serial() const { return serial_; }
  // Every texel fully opaque: drawn without blending when the tint is opaque too.
  bool Opaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  void Destroy();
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
  std::string name_;
  bool opaque_ = false;
  bool lockReadable_ = false;
  std::vector<uint32_t> cpuPixels_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
