// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "content/IRSceneContainer.h"

namespace engine {
class Object;
class World;
}  // namespace engine

class IRVScene;
class DynamicImageBehaviour;

// The live counterpart of one sprite description inside a live scene: owns
// one picture object (made from "Dynamic", parented to the scene root) and
// places it in its depth layer.
class IRVSprite {
 public:
  static constexpr float BACKGROUND_LAYERZ = 5.0f;
  static constexpr float STATIC_LAYERZ = 2.5f;
  static constexpr float DYNAMIC_LAYERZ = -2.5f;
  static constexpr float SMILIK_LAYERZ = -7.5f;
  static constexpr float IRVSPRITE_ZSTEP = -0.01f;
  // Sprites made since the current scene started to build; reset by each new scene.
  static int32_t ZADJUSTMENT_COUNTER;
  // Forgets the class-wide state, as at a process start.
  static void ResetClassState() { ZADJUSTMENT_COUNTER = 0; }

  IRVSprite(IRVScene* irvscene, const IRSprite* irsprite, engine::Object* goParent);
  virtual ~IRVSprite();
  IRVSprite(const IRVSprite&) = delete;
  IRVSprite& operator=(const IRVSprite&) = delete;

  virtual void LoadImage();
  virtual void Load();
  virtual void Postload() {}
  virtual void AdjustZPosition();
  virtual void Cleanup();
  virtual void Freeze() {}
  // The screen changed size: size and place the picture for the new one.
  virtual void FollowScreenSize();
  // Pointer positions are window pixels, origin bottom-left.
  virtual void OnPressed(const glm::vec2& pointer) { (void)pointer; }
  virtual void OnDragged(const glm::vec2& pointer) { (void)pointer; }
  virtual void OnReleased(const glm::vec2& pointer) { (void)pointer; }
  virtual void OnAreaEntered(engine::Object& other) { (void)other; }
  virtual void OnAreaExited(engine::Object& other) { (void)other; }

  // The picture object's behaviour, also after Cleanup forgot it (tests, autoplay).
  DynamicImageBehaviour* PictureBehaviour() const { return m_linkedImage; }

  // The depth of this sprite's layer.
  virtual float LayerZ() const { return BACKGROUND_LAYERZ; }
  // How much larger than fitted the picture is drawn, about the middle of the design space.
  virtual float Grow() const { return 1.0f; }

  IRVScene* m_irvscene = nullptr;
  const IRSprite* m_irsprite = nullptr;
  engine::Object* m_pictureObject = nullptr;
  DynamicImageBehaviour* m_dynamicImage = nullptr;
  engine::Object* m_goparent = nullptr;
  bool m_bColliderIsNeeded = false;
  float m_fZOffset = 0.0f;
  // Whether the picture arrived (the completion ran with success).
  bool m_bLoaded = false;
  // Whether the load has finished either way.
  bool m_bSettled = false;

 protected:
  // Sizes and places the loaded picture for the screen as it is now.
  void FitPicture();
  // The behaviour stays reachable for unlinking after Cleanup forgot it.
  DynamicImageBehaviour* m_linkedImage = nullptr;
  // Kept: the sprite may go while the world itself is being torn down.
  engine::World* m_world = nullptr;
};

class IRVBackground : public IRVSprite {
 public:
  using IRVSprite::IRVSprite;
  void AdjustZPosition() override { IRVSprite::AdjustZPosition(); }
  void Cleanup() override { IRVSprite::Cleanup(); }
  float LayerZ() const override { return BACKGROUND_LAYERZ; }
  // The backdrop covers the whole screen, past the fitted puzzle.
  float Grow() const override;
};

class IRVStatic : public IRVSprite {
 public:
  using IRVSprite::IRVSprite;
  void AdjustZPosition() override { IRVSprite::AdjustZPosition(); }
  float LayerZ() const override { return STATIC_LAYERZ; }
};
