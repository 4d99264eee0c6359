// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/DynamicImageBehaviour.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Areas.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/SpriteRenderer.h"
#include "engine/TextureLoader.h"
#include "motion/Auto.h"
#include "motion/Ease.h"
#include "play/IRVSprite.h"
#include "play/Main.h"

// Loads a picture in a coroutine, sizes it for the screen and acts as the link between the engine
// object and its IRVSprite. Configure stores the sound paths that Awake then loads. Pointer and
// overlap events go straight on to the linked sprite, which decides what they mean and calls back
// for glides and sounds. m_sprite marks the state: while it is null the picture is not in, and
// sizing and stopping glides do nothing.
void DynamicImageBehaviour::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  returnPath_ = settings.value("audioClipReturn", returnPath_);
  suctionPath_ = settings.value("audioClipSuction", suctionPath_);
}

// An empty path leaves its clip null, and playing that sound later is then silently skipped.
void DynamicImageBehaviour::Awake() {
  auto& audio = engine().audio();
  if (!returnPath_.empty()) audioClipReturn = audio.Load(returnPath_);
  if (!suctionPath_.empty()) audioClipSuction = audio.Load(suctionPath_);
}

// Cuts the link so that later events are dropped by the null checks below; the sprite itself is
// not deleted here.
void DynamicImageBehaviour::OnDestroy() { m_irvSprite = nullptr; }

void DynamicImageBehaviour::OnPointerDown(const engine::PointerEvent& e) {
  if (m_irvSprite) m_irvSprite->OnPressed(e.screen);
}

void DynamicImageBehaviour::OnPointerDrag(const engine::PointerEvent& e) {
  if (m_irvSprite) m_irvSprite->OnDragged(e.screen);
}

void DynamicImageBehaviour::OnPointerUp(const engine::PointerEvent& e) {
  if (m_irvSprite) m_irvSprite->OnReleased(e.screen);
}

void DynamicImageBehaviour::OnOverlapEnter(engine::Object& other) {
  if (m_irvSprite) m_irvSprite->OnAreaEntered(other);
}

void DynamicImageBehaviour::OnOverlapExit(engine::Object& other) {
  if (m_irvSprite) m_irvSprite->OnAreaExited(other);
}

void DynamicImageBehaviour::LoadImageFromStreamingAssets(const std::string& url, const glm::vec3& position,
                                                         float scalex, float scaley, Callback aCallback,
                                                         bool bColliderIsNeeded) {
  StartRoutine(LoadImageRoutine(url, position, scalex, scaley, std::move(aCallback), bColliderIsNeeded));
}

// The arguments are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first wait.
engine::Routine DynamicImageBehaviour::LoadImageRoutine(std::string url, glm::vec3 position, float scalex, float scaley,
                                                        Callback aCallback, bool bColliderIsNeeded) {
  auto& eng = engine();
  const std::string full = engine::TextureLoader::FolderUrl(eng.resources().DataFolder().string(), url);
  engine::FetchHandle fetch;
  if (auto* loader = eng.textures()) fetch = loader->Fetch(full);
  // Covers both a missing loader and a fetch that gave no handle. The callback still gets false,
  // so the caller is not left waiting.
  if (!fetch) {
    eng.log().Error("no picture loader to fetch " + full);
    if (aCallback) aCallback(false);
    co_return;
  }
  while (!fetch->Done()) co_await engine::NextFrame{};

  bool ok = false;
  if (!fetch->Ok()) {
    eng.log().Error(fetch->Error().empty() ? "cannot load " + full : fetch->Error());
  } else {
    m_sprite = fetch->Texture();
    auto* renderer = object().GetComponent<engine::SpriteRenderer>();
    if (!renderer) renderer = object().AddComponent<engine::SpriteRenderer>();
    // The pivot (0, 0) is the picture's lower-left corner; FitToScreen relies on this when it
    // subtracts the height to place the top-left corner.
    renderer->SetSprite(m_sprite, glm::vec2(0.0f, 0.0f), kPixelsPerUnit);

    scaleX_ = scalex;
    scaleY_ = scaley;
    // Sets the depth, which FitToScreen then reads back and keeps; x and y are replaced there.
    object().SetLocalPosition(glm::vec3(position.x, position.y, position.z));
    FitToScreen(position);
    // Must follow SetSprite, since AddArea gives up on a renderer without a sprite.
    if (bColliderIsNeeded) AddArea(true);
    ok = true;
  }
  // The handle is let go before the callback runs; m_sprite holds its own reference to the
  // texture.
  fetch.reset();
  if (aCallback) aCallback(ok);
}

void DynamicImageBehaviour::FitToScreen(const glm::vec3& position, float grow) {
  if (!m_sprite) return;
  // One world size per design pixel across and down: a picture keeps its
  // shape on any screen. Only an orthographic camera gives pictures a size.
  const glm::vec2 e = Main::CameraExtents(engine::Camera::Main());
  // Without usable camera extents the unit is 0, so the size and the scale become 0 and the
  // picture does not show.
  const float unit = e.x > 0.0f && e.y > 0.0f ? Main::DesignPixelInWorld() * grow : 0.0f;
  const float w = static_cast<float>(m_sprite->Width());
  const float h = static_cast<float>(m_sprite->Height());
  // A 200 by 100 picture at scale 1 and 0.02 world units per design pixel becomes 4 by 2. With
  // position.y at 3 the object goes to y = 1, which puts the top edge at 3.
  m_v2DesiredSizeInWorld = glm::vec2(w * scaleX_ * unit, h * scaleY_ * unit);
  const float z = object().LocalPosition().z;
  object().SetLocalPosition(glm::vec3(position.x, position.y - m_v2DesiredSizeInWorld.y, z));
  // The size the sprite has at scale 1. Dividing by it turns the wanted world size into a scale: 4
  // by 2 over 2 by 1 gives 2 on both axes.
  const glm::vec2 bounds(w / kPixelsPerUnit, h / kPixelsPerUnit);
  object().SetLocalScale(glm::vec3(m_v2DesiredSizeInWorld / bounds, 1.0f));
}

void DynamicImageBehaviour::AddArea(bool widen) {
  auto* renderer = object().GetComponent<engine::SpriteRenderer>();
  if (!renderer || !renderer->HasSprite()) return;
  // Sizes here are local, before the object's scale, so the 0.3 limit below depends on the
  // picture's pixels and not on the screen. Each axis is judged separately: 20 by 80 pixels gives
  // 0.4 by 0.8.
  const glm::vec2 bounds = renderer->LocalSize();
  glm::vec2 size = bounds;
  if (widen) {
    // Thin pieces get a wider grip; compared in double so that exactly
    // 30 picture pixels (0.3f, a hair above 0.3) stays as it is.
    if (static_cast<double>(size.x) <= 0.3) size.x *= 2.0f;
    if (static_cast<double>(size.y) <= 0.3) size.y *= 2.0f;
  }
  // An existing area is reused, so a repeated call resizes it instead of adding a second one.
  auto* area = object().GetComponent<engine::BoxArea>();
  if (!area) area = object().AddComponent<engine::BoxArea>();
  area->SetSize(size);
  // Centred using the picture's bounds, not the widened size, so extra grip is spread evenly on
  // both sides.
  area->offset = renderer->LocalMin() + bounds * 0.5f;
}

void DynamicImageBehaviour::SetCollder() { AddArea(false); }

void DynamicImageBehaviour::Cleanup(bool bDestroySprite) {
  if (!m_sprite) return;
  if (bDestroySprite) {
    // The renderer lets go of the sprite first, so it is not left drawing a destroyed texture.
    // Without bDestroySprite only this component's reference is dropped. A second call returns
    // early because m_sprite is null by then.
    if (auto* renderer = object().GetComponent<engine::SpriteRenderer>()) renderer->ClearSprite();
    m_sprite->Destroy();
  }
  m_sprite.reset();
}

// Custom squares the time, so the glide starts slowly and has covered a quarter of the way at half
// time. A glide already running is not ended here; IRVDynamic calls StopGlide on a press and on a
// screen change.
void DynamicImageBehaviour::EaseTo(const glm::vec3& position) {
  StartRoutine(Auto::MoveTo(&object(), position, kGlideSeconds, Ease::Custom));
}

void DynamicImageBehaviour::StopGlide() {
  // Before the picture is in, the load itself is a routine, and stopping it would mean its
  // callback never runs.
  if (m_sprite) StopAllRoutines();  // once the picture is in, glides are the only routines
}

namespace {
// Plays at the main camera's position, or at the world origin when there is no camera. Whether
// sound is switched on is checked by the caller, as IRVDynamic does with Global::bSoundOn.
void PlayAtCamera(engine::Engine& eng, const engine::AudioClipPtr& clip) {
  if (!clip) return;
  const engine::Camera* cam = engine::Camera::Main();
  const glm::vec3 at = cam ? cam->object().Position() : glm::vec3(0.0f);
  eng.audio().PlayClipAtPoint(clip, at);
}
}  // namespace

void DynamicImageBehaviour::PlayAudioReturn() { PlayAtCamera(engine(), audioClipReturn); }

void DynamicImageBehaviour::PlayAudioSuction() { PlayAtCamera(engine(), audioClipSuction); }
