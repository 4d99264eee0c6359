// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

#include "play/IRVSprite.h"

class TargetBehaviour;

// A loose picture piece: follows the pointer while held and, on release,
// counts as placed when its area overlaps its own target area. A piece whose
// XT is 99999 is a distractor with no place at all.
class IRVDynamic : public IRVSprite {
 public:
  static constexpr float NO_PLACE_XT = 99999.0f;

  IRVDynamic(IRVScene* irvscene, const IRSprite* irsprite, engine::Object* goParent);

  void Load() override { IRVSprite::Load(); }
  void Postload() override;
  void AdjustZPosition() override { IRVSprite::AdjustZPosition(); }
  void Freeze() override;
  void FollowScreenSize() override;
  void OnPressed(const glm::vec2& pointer) override;
  void OnDragged(const glm::vec2& pointer) override;
  void OnReleased(const glm::vec2& pointer) override;
  void OnAreaEntered(engine::Object& other) override;
  void OnAreaExited(engine::Object& other) override;
  float LayerZ() const override { return DYNAMIC_LAYERZ; }

  // Puts the piece into its place; with bReport it tells the scene.
  void Solve(bool bReport);
  // Puts the place's area where the screen draws the place, at its size.
  void PlaceTarget(glm::vec2 size);

  engine::Object* m_targetObject = nullptr;
  TargetBehaviour* m_targetBehaviour = nullptr;
  glm::vec3 m_vScreenPoint{0.0f};
  glm::vec3 m_vOriginalPosition{0.0f};
  glm::vec3 m_vOffset{0.0f};
  bool m_bInplace = false;
  bool m_bNInplaceIsnotPossible = false;
  TargetBehaviour* m_targetBehaviourTriggeredWith = nullptr;
  glm::vec3 m_v3StoredScale{1.0f};
  glm::vec3 m_v3ScaleZero{0.0f};
  // The place's scale on a screen that the puzzle fills at 4:3.
  glm::vec3 m_v3TargetScale{1.0f};
  // Whether the pointer went down on this piece and has not been released.
  bool m_bHeld = false;
  // Where the pointer went down, and whether it has moved the piece since.
  glm::vec2 m_vPressedAt{0.0f};
  bool m_bMoved = false;
  // This piece's share of the scene's wrong drops (help when stuck).
  int m_nWrongDrops = 0;
};
