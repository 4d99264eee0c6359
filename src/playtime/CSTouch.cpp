// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/CSTouch.h"

#include "content/ScreenNames.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/World.h"
#include "playtime/CSBurst.h"
#include "playtime/CSPlayTimeGlobals.h"

void CSTouch::Awake() { UpdateHalfScreenWidth(); }

// The window may change size while the child plays.
void CSTouch::UpdateHalfScreenWidth() {
  float width = 0.0f;
  if (engine::Input* in = engine().input()) {
    width = in->OutputSize().x;
  } else if (engine::Renderer* r = engine().renderer()) {
    width = static_cast<float>(r->Width());
  }
  const int w = static_cast<int>(width);
  halfScreenWidth = w < 600 ? 300 : w / 2;
}

// Toddlers slap with several fingers: every finger that lands bursts what is
// under it, and so does a mouse press.
void CSTouch::Tap() {
  engine::Input& in = *engine().input();
  for (const engine::Touch& t : in.Touches()) {
    if (t.landed) TapAt(t.position);
  }
  if (in.PointerPressedThisFrame() && in.PointerId() == 0) TapAt(in.PointerPosition());
}

void CSTouch::TapAt(glm::vec2 screen) {
  engine().log().Info("~~~");
  engine::Camera* cam = engine::Camera::Main(world());
  if (!cam) return;
  auto hit = engine::Physics::Raycast(world(), cam->ScreenPointToRay(screen));
  if (!hit) return;
  engine().log().Info(" You just hit " + hit->object->Name());
  // Two fingers on one bubble in the same frame burst it once.
  if (hit->object->Tag() != "Burstable" || hit->object->Destroyed()) return;
  if (CSBurst* burst = hit->object->GetComponent<CSBurst>()) {
    burst->BurstMe();
  } else {
    engine().log().Warning("CSTouch: " + hit->object->Name() + " is tagged Burstable but cannot burst");
  }
}

void CSTouch::Update() {
  if (!engine().input()) return;
  UpdateHalfScreenWidth();
  Tap();
  Swipe();
}

void CSTouch::Swipe() {
  const auto& touches = engine().input()->Touches();
  if (touches.empty()) {
    MouseSwipe();
    return;
  }
  mouseSwipe_ = false;
  const engine::Touch& t = touches.front();
  if (t.phase == engine::TouchPhase::Began) {
    startPos = t.position.x;
    swipeFinger_ = t.id;
  } else if (t.phase == engine::TouchPhase::Canceled) {
    swipeFinger_.reset();
  } else if (t.phase == engine::TouchPhase::Ended) {
    // Measured only from this finger's own start, never from an earlier touch's.
    const bool seenBeginning = swipeFinger_ == t.id;
    swipeFinger_.reset();
    if (!seenBeginning) return;
    const float d = t.position.x - startPos;
    const float half = static_cast<float>(halfScreenWidth);
    if (d > half || d < -half) CSPlayTimeGlobals::Leave(world(), screen_names::kPuzzles);
  }
}

// On a desktop the mouse swipes as a finger does.
void CSTouch::MouseSwipe() {
  engine::Input& in = *engine().input();
  if (in.PointerId() > 0) return;
  for (const engine::PointerChange& c : in.PointerChanges()) {
    if (c.action == engine::PointerAction::Down) {
      mouseSwipe_ = true;
      startPos = c.position.x;
    } else if (c.action == engine::PointerAction::Up && mouseSwipe_) {
      mouseSwipe_ = false;
      const float d = c.position.x - startPos;
      const float half = static_cast<float>(halfScreenWidth);
      if (d > half || d < -half) CSPlayTimeGlobals::Leave(world(), screen_names::kPuzzles);
    }
  }
}
