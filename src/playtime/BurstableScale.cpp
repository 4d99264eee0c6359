// SPDX-License-Identifier: GPL-3.0-or-later
#include "playtime/BurstableScale.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"

// Animates the scale of playtime objects in two independent ways. BurstableObject_StartScale
// chains two routines from Awake, a wait and then a linear growth, while BubbleScale keeps a
// wobble going in Update around the size read in Awake.
void BurstableObject_StartScale::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  startDelay = s.value("startDelay", startDelay);
  nTimesScale = s.value("nTimesScale", nTimesScale);
  totalTimeOfScale = s.value("totalTimeOfScale", totalTimeOfScale);
}

void BurstableObject_StartScale::Awake() {
  StartRoutine(WaitAndPrint(startDelay));
  engine().log().Info("WaitAndPrint called");
}

engine::Routine BurstableObject_StartScale::WaitAndPrint(float delay) {
  co_await engine::Seconds{delay};
  engine().log().Info("WaitAndPrint " + std::to_string(engine().clock().Time()));
  // Read after the wait, so a scale set during the delay becomes the starting point. A start of
  // 0.2 with nTimesScale 5 grows to 1.
  const glm::vec3 start = object().LocalScale();
  StartRoutine(CR_DoScale(start, start * nTimesScale, totalTimeOfScale));
  engine().log().Info("CR_DoScale called");
}

engine::Routine BurstableObject_StartScale::CR_DoScale(glm::vec3 start, glm::vec3 end, float totalTime) {
  float t = 0.0f;
  while (true) {
    // A total time of zero or less jumps straight to the end scale, without a division. Otherwise
    // 0.75 s of 1.5 s gives k = 0.5.
    const float k = totalTime > 0.0f ? std::min(t / totalTime, 1.0f) : 1.0f;
    object().SetLocalScale(start + (end - start) * k);
    co_await engine::NextFrame{};
    t += engine().clock().Delta();
    if (t >= totalTime) {
      // The loop ends before another pass could draw k = 1, so the exact end scale is set here.
      object().SetLocalScale(end);
      co_return;
    }
  }
}

void BubbleScale::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  strength = s.value("strength", strength);
}

void BubbleScale::Awake() {
  // Only x is kept, and Update applies it to all three axes.
  scale = object().LocalScale().x;
  // A random starting phase keeps bubbles made together from wobbling in step.
  ang = static_cast<float>(engine().random().Range(0, 360));
}

void BubbleScale::Update() {
  const float a = strength * 0.05f;
  // Sine and cosine put x and y a quarter turn apart. Strength 2 gives a swing of 0.1, so a bubble
  // of scale 1 moves between 0.9 and 1.1.
  object().SetLocalScale({scale + a * std::sin(ang), scale + a * std::cos(ang), scale});
  ang += 5.0f * engine().clock().Delta();
}
