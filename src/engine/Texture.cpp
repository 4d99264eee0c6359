// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Texture.h"

#include <SDL.h>

#include <atomic>
#include <utility>

namespace engine {

namespace {
// Owns one SDL texture handle per object and moves pixels between objects, so a shared Texture can
// lose or regain its picture in place. Destroy frees the pixels, Release also marks them as let
// go, and Adopt refills the object.
std::atomic<uint64_t> g_nextSerial{1};
}

Texture::Texture(SDL_Texture* handle, int width, int height, std::string name)
    : handle_(handle),
      serial_(g_nextSerial++),
      width_(width),
      height_(height),
      pixelWidth_(width),
      pixelHeight_(height),
      name_(std::move(name)) {}

Texture::~Texture() { Destroy(); }

void Texture::Destroy() {
  if (handle_) SDL_DestroyTexture(handle_);
  handle_ = nullptr;
  cpuPixels_.clear();
  cpuPixels_.shrink_to_fit();
}

void Texture::Release() {
  Destroy();
  released_ = true;
  drawnScale_ = 0.0f;
}

void Texture::Adopt(Texture& other) {
  // Freed before the swap, so the other texture is left with a null handle and its destructor
  // frees nothing.
  Destroy();
  released_ = false;
  drawnScale_ = 0.0f;
  std::swap(handle_, other.handle_);
  std::swap(serial_, other.serial_);  // a new picture, as far as any cache of the renderer knows
  width_ = other.width_;
  height_ = other.height_;
  pixelWidth_ = other.pixelWidth_;
  pixelHeight_ = other.pixelHeight_;
  opaque_ = other.opaque_;
  lockReadable_ = other.lockReadable_;
  cpuPixels_.swap(other.cpuPixels_);
}

}  // namespace engine
