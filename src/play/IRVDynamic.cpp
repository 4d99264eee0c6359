// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/IRVDynamic.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "content/Global.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "play/DynamicImageBehaviour.h"
#include "play/IRVScene.h"
#include "play/Main.h"
#include "play/TargetBehaviour.h"

IRVDynamic::IRVDynamic(IRVScene* irvscene, const IRSprite* irsprite, engine::Object* goParent)
    : IRVSprite(irvscene, irsprite, goParent) {
  m_v3ScaleZero = glm::vec3(0.0f);
  // Exactly 99999: a value just below it is an ordinary piece whose place is off screen.
  m_bNInplaceIsnotPossible = irsprite && irsprite->XT == NO_PLACE_XT;
  m_bColliderIsNeeded = true;
}

void IRVDynamic::Postload() {
  if (!m_pictureObject || !m_linkedImage) return;
  const glm::vec2 size = m_linkedImage->m_v2DesiredSizeInWorld;
  const glm::vec3 p = Main::GetWorldPosFromVirtualScreenXY(m_irsprite->X, m_irsprite->Y);
  m_vOriginalPosition = glm::vec3(p.x, p.y - size.y, m_pictureObject->LocalPosition().z);

  auto& world = engine::Engine::Get().world();
  m_targetObject = world.Instantiate("TargetGameObject", m_goparent);
  if (m_targetObject) {
    m_v3TargetScale = m_targetObject->LocalScale() * m_irsprite->targetscale;
    PlaceTarget(size);
    m_targetBehaviour = m_targetObject->GetComponent<TargetBehaviour>();
    if (m_targetBehaviour) {
      m_targetBehaviour->m_irvSprite = this;
    } else {
      engine::Engine::Get().log().Error("the template \"TargetGameObject\" has no TargetBehaviour");
    }
  }
  m_v3StoredScale = m_pictureObject->LocalScale();
}

void IRVDynamic::PlaceTarget(glm::vec2 size) {
  if (!m_targetObject) return;
  const glm::vec3 t = Main::GetWorldPosFromVirtualScreenXY(m_irsprite->XT, m_irsprite->YT);
  m_targetObject->SetLocalPosition(glm::vec3(t.x + size.x * 0.5f, t.y - size.y * 0.5f, t.z));
  // The place's area is made for a puzzle that fills a 4:3 screen; it shrinks with the puzzle.
  m_targetObject->SetLocalScale(m_v3TargetScale * Main::FitShrink());
}

// Home, place and the piece itself move to where the new screen puts them:
// the puzzle is scaled and shifted as a whole, so a piece keeps its spot
// against its home, a held piece the spot under the finger where it was
// gripped, and a glide goes on to the new home.
void IRVDynamic::FollowScreenSize() {
  if (!m_bLoaded || !m_pictureObject || !m_linkedImage || !m_irsprite) return;
  const glm::vec3 was = m_pictureObject->LocalPosition();
  const glm::vec3 oldHome = m_vOriginalPosition;
  const float oldWidth = m_linkedImage->m_v2DesiredSizeInWorld.x;
  const bool gliding = m_linkedImage->Gliding();
  m_linkedImage->StopGlide();
  IRVSprite::FollowScreenSize();
  const glm::vec2 size = m_linkedImage->m_v2DesiredSizeInWorld;
  const float k = oldWidth > 0.0f ? size.x / oldWidth : 1.0f;
  const glm::vec3 p = Main::GetWorldPosFromVirtualScreenXY(m_irsprite->X, m_irsprite->Y);
  m_vOriginalPosition = glm::vec3(p.x, p.y - size.y, m_vOriginalPosition.z);
  PlaceTarget(size);
  m_v3StoredScale = m_pictureObject->LocalScale();
  const glm::vec3 moved = m_vOriginalPosition + (was - oldHome) * glm::vec3(k, k, 0.0f);
  if (m_bInplace && m_bNInplaceIsnotPossible) {
    m_pictureObject->SetLocalScale(m_v3ScaleZero);
  } else if (m_bInplace) {
    const glm::vec3 t = Main::GetWorldPosFromVirtualScreenXY(m_irsprite->XT, m_irsprite->YT);
    m_pictureObject->SetLocalPosition(glm::vec3(t.x, t.y - size.y, t.z));
  } else if (m_bHeld) {
    m_pictureObject->SetLocalScale(m_v3StoredScale * 1.05f);
    m_vOffset *= k;
    const engine::Camera* cam = engine::Camera::Main();
    const engine::Input* input = engine::Engine::Get().input();
    if (cam && input) {
      // Drawn under the finger at once, not only once it moves again.
      m_vScreenPoint.z = cam->WorldToScreenPoint(m_pictureObject->Position()).z;
      OnDragged(input->PointerPosition());
    } else {
      m_pictureObject->SetLocalPosition(moved);
    }
  } else if (gliding) {
    m_pictureObject->SetLocalPosition(moved);
    m_linkedImage->EaseTo(m_vOriginalPosition);
  } else {
    m_pictureObject->SetLocalPosition(m_vOriginalPosition);
  }
}

void IRVDynamic::Freeze() {
  // Setting this for every piece makes the pointer handlers return early. Pieces without a place
  // vanish by zero scale, since they have no spot to rest in.
  m_bInplace = true;
  m_bHeld = false;
  if (m_bNInplaceIsnotPossible && m_pictureObject) m_pictureObject->SetLocalScale(m_v3ScaleZero);
}

void IRVDynamic::OnPressed(const glm::vec2& pointer) {
  if (m_bInplace || !m_pictureObject) return;
  const engine::Camera* cam = engine::Camera::Main();
  if (!cam) return;
  m_bHeld = true;
  m_vPressedAt = pointer;
  m_bMoved = false;
  // A piece caught on its way back stays where it was caught and follows the finger from there.
  if (m_linkedImage) m_linkedImage->StopGlide();
  const glm::vec3 pos = m_pictureObject->Position();
  m_vScreenPoint = cam->WorldToScreenPoint(pos);
  m_vOffset = pos - cam->ScreenToWorldPoint(glm::vec3(pointer, m_vScreenPoint.z));
  m_pictureObject->SetLocalScale(m_v3StoredScale * 1.05f);
}

void IRVDynamic::OnDragged(const glm::vec2& pointer) {
  if (m_bInplace || !m_bHeld || !m_pictureObject) return;
  const engine::Camera* cam = engine::Camera::Main();
  if (!cam) return;
  // A finger shakes a little on a tap; that is not a move yet.
  const float slop = std::max(6.0f, 0.01f * cam->ScreenSize().y);
  if (!m_bMoved && glm::distance(pointer, m_vPressedAt) <= slop) return;
  m_bMoved = true;
  m_pictureObject->SetPosition(cam->ScreenToWorldPoint(glm::vec3(pointer, m_vScreenPoint.z)) + m_vOffset);
}

void IRVDynamic::OnReleased(const glm::vec2& pointer) {
  (void)pointer;
  if (m_bInplace || !m_bHeld || !m_pictureObject) return;
  m_bHeld = false;
  if (m_targetBehaviourTriggeredWith && m_targetBehaviourTriggeredWith->m_irvSprite == this) {
    Solve(true);
  } else {
    if (m_linkedImage) m_linkedImage->EaseTo(m_vOriginalPosition);
    // A tap that did not move the piece is no answer: no sad face, no help, no count.
    if (!m_bMoved) {
      m_pictureObject->SetLocalScale(m_v3StoredScale);
      return;
    }
    if (m_irvscene) m_irvscene->OnIRVDynamicDropped(this, false);
    if (Global::bSoundOn && m_linkedImage) m_linkedImage->PlayAudioReturn();
  }
  m_pictureObject->SetLocalScale(m_v3StoredScale);
}

void IRVDynamic::OnAreaEntered(engine::Object& other) {
  auto* target = other.GetComponent<TargetBehaviour>();
  if (target && target->m_irvSprite == this) m_targetBehaviourTriggeredWith = target;
}

void IRVDynamic::OnAreaExited(engine::Object& other) {
  auto* target = other.GetComponent<TargetBehaviour>();
  // Leaving another piece's target must not clear the record, because areas can overlap and this
  // piece may still be on its own.
  if (target && target->m_irvSprite == this) m_targetBehaviourTriggeredWith = nullptr;
}

void IRVDynamic::Solve(bool bReport) {
  if (!m_pictureObject || !m_linkedImage) return;
  const float height = m_linkedImage->m_v2DesiredSizeInWorld.y;
  const glm::vec3 t = Main::GetWorldPosFromVirtualScreenXY(m_irsprite->XT, m_irsprite->YT);
  m_linkedImage->EaseTo(glm::vec3(t.x, t.y - height, t.z));
  if (Global::bSoundOn) m_linkedImage->PlayAudioSuction();
  // Must be set before the report: the scene looks for pieces not yet in place, and would
  // otherwise count this one and miss the end of the puzzle.
  m_bInplace = true;
  if (bReport && m_irvscene) m_irvscene->OnIRVDynamicDropped(this, true);
}
