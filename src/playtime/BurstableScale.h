// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Routine.h"

// Lets a newly spawned object grow to its full size after a short wait.
class BurstableObject_StartScale : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;

  engine::Routine WaitAndPrint(float delay);
  engine::Routine CR_DoScale(glm::vec3 start, glm::vec3 end, float totalTime);

  float startDelay = 2.0f;
  float nTimesScale = 5.0f;
  float totalTimeOfScale = 1.5f;
};

// A bubble's wobble: x and y scale swing about the scale it was made with.
class BubbleScale : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Update() override;

  float strength = 2.0f;
  float ang = 0.0f;
  float scale = 1.0f;
};
