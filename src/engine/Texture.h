#pragma once
#include <memory>
#include <string>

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
  // Every texel fully opaque: drawn without blending when the tint is opaque too.
  bool Opaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  void Destroy();

  // For the renderer only.
  SDL_Texture* Handle() const { return handle_; }

 private:
  SDL_Texture* handle_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::string name_;
  bool opaque_ = false;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
