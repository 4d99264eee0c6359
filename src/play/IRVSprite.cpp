// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/IRVSprite.h"

#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "play/DynamicImageBehaviour.h"
#include "play/Main.h"

// Gives a sprite description its picture object, starts the picture's load, and fits and layers
// the picture once it arrives. The counter is shared by all sprites, so each new one gets its own
// depth step. After a successful load, screen size changes refit the picture through the same
// FitPicture. The destructor cuts the link back from the picture object.
int32_t IRVSprite::ZADJUSTMENT_COUNTER = 0;

IRVSprite::IRVSprite(IRVScene* irvscene, const IRSprite* irsprite, engine::Object* goParent)
    : m_irvscene(irvscene), m_irsprite(irsprite), m_goparent(goParent) {
  auto& world = engine::Engine::Get().world();
  m_world = &world;
  m_pictureObject = world.Instantiate("Dynamic", goParent);
  if (m_pictureObject) {
    m_dynamicImage = m_pictureObject->GetComponent<DynamicImageBehaviour>();
    if (!m_dynamicImage) {
      engine::Engine::Get().log().Error("the template \"Dynamic\" has no DynamicImageBehaviour");
    }
  }
  m_linkedImage = m_dynamicImage;
  ++ZADJUSTMENT_COUNTER;
  // The third sprite built gets -0.03, so as a dynamic piece it lies at -2.53, in front of earlier
  // ones in its layer.
  m_fZOffset = IRVSPRITE_ZSTEP * static_cast<float>(ZADJUSTMENT_COUNTER);
}

IRVSprite::~IRVSprite() {
  // The picture object can outlive this sprite until the end of the frame;
  // it must not call back into freed memory.
  if (m_linkedImage && m_world && m_world->IsAlive(m_pictureObject)) {
    m_linkedImage->m_irvSprite = nullptr;
    m_linkedImage->StopAllRoutines();
  }
}

void IRVSprite::Load() { LoadImage(); }

void IRVSprite::LoadImage() {
  if (!m_dynamicImage || !m_irsprite) return;
  const glm::vec3 p = Main::GetWorldPosFromVirtualScreenXY(m_irsprite->X, m_irsprite->Y);
  m_dynamicImage->LoadImageFromStreamingAssets(
      m_irsprite->File.value_or(""), glm::vec3(p.x, p.y, BACKGROUND_LAYERZ), Global::ScXGlobal * m_irsprite->ScX,
      Global::ScYGlobal * m_irsprite->ScY,
      [this](bool ok) {
        // Set before the success check, otherwise one failed picture would keep AllPicturesSettled
        // false.
        m_bSettled = true;
        if (!ok) return;
        // Placed for the screen as it is now, which may have changed since the load began.
        FitPicture();
        AdjustZPosition();
        if (m_linkedImage) m_linkedImage->m_irvSprite = this;
        m_bLoaded = true;
        // Runs last, so an override finds the picture fitted, layered and marked as loaded.
        Postload();
      },
      m_bColliderIsNeeded);
}

void IRVSprite::FollowScreenSize() {
  // Nothing to refit yet; the load callback fits the picture to the screen size it finds.
  if (!m_bLoaded) return;
  FitPicture();
}

void IRVSprite::FitPicture() {
  if (!m_dynamicImage || !m_irsprite) return;
  const float g = Grow();
  const glm::vec2 mid(Main::g_fDesignWidth * 0.5f, Main::g_fDesignHeight * 0.5f);
  // Scales the distance from the middle: at g = 1.5, a point 100 design pixels left of it moves to
  // 150 left.
  const glm::vec2 at = mid + (glm::vec2(m_irsprite->X, m_irsprite->Y) - mid) * g;
  m_dynamicImage->FitToScreen(Main::GetWorldPosFromVirtualScreenXY(at.x, at.y), g);
}

float IRVBackground::Grow() const { return Main::BackdropCover(); }

void IRVSprite::AdjustZPosition() {
  if (!m_pictureObject) return;
  glm::vec3 p = m_pictureObject->LocalPosition();
  p.z = LayerZ() + m_fZOffset;
  m_pictureObject->SetLocalPosition(p);
}

void IRVSprite::Cleanup() {
  if (m_dynamicImage) {
    m_dynamicImage->Cleanup(true);
    // Makes a second Cleanup do nothing; m_linkedImage stays set because the destructor still
    // needs it.
    m_dynamicImage = nullptr;
  }
}
