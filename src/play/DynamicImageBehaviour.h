// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Texture.h"

class IRVSprite;

// The component of every picture object (template "Dynamic"): loads the
// sprite's picture from the packaged data folder, sizes and places it from
// virtual-screen values, gives pieces an overlap area, forwards pointer and
// overlap events to its sprite, glides, and plays the piece's two sounds.
class DynamicImageBehaviour : public engine::Component {
 public:
  using Callback = std::function<void(bool)>;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void OnDestroy() override;
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerDrag(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;
  void OnOverlapEnter(engine::Object& other) override;
  void OnOverlapExit(engine::Object& other) override;

  // Starts the load on this object; the outcome reaches aCallback once.
  void LoadImageFromStreamingAssets(const std::string& url, const glm::vec3& position, float scalex, float scaley,
                                    Callback aCallback, bool bColliderIsNeeded);
  engine::Routine LoadImageRoutine(std::string url, glm::vec3 position, float scalex, float scaley, Callback aCallback,
                                   bool bColliderIsNeeded);
  // Releases the picture; with bDestroySprite its texture is freed at once.
  void Cleanup(bool bDestroySprite);
  // A trigger area sized to the picture, without the widening of the load.
  void SetCollder();
  // Glides to `position` (local to the parent) in 0.25 s.
  void EaseTo(const glm::vec3& position);
  // Ends a glide under way; the picture stays where it is.
  void StopGlide();
  bool Gliding() const { return m_sprite && RoutineCount() > 0; }
  // Sizes the loaded picture for the current screen, `grow` times its fitted
  // size, and puts its top-left corner on `position` (local x, y; the local
  // depth is kept).
  void FitToScreen(const glm::vec3& position, float grow = 1.0f);
  void PlayAudioReturn();
  void PlayAudioSuction();

  static constexpr float kPixelsPerUnit = 100.0f;
  static constexpr float kGlideSeconds = 0.25f;

  engine::TexturePtr m_sprite;
  glm::vec2 m_v2DesiredSizeInWorld{0.0f};
  IRVSprite* m_irvSprite = nullptr;
  engine::AudioClipPtr audioClipReturn;
  engine::AudioClipPtr audioClipSuction;

 private:
  void AddArea(bool widen);
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  std::string returnPath_;
  std::string suctionPath_;
};
