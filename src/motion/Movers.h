// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/Component.h"
#include "motion/Ease.h"

enum class MoveType : int32_t { Loop = 0, Wave = 1 };

// Keeps its object cycling between two positions, rotations and scales for as
// long as it exists. Values follow game time alone, so movers with the same
// duration and offset stay in step.
class AutoMover : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;

  // E(a): a.z degrees about z, then a.x about x, then a.y about y.
  static glm::quat EulerDegrees(glm::vec3 a);
  // Ends closer than this count as the same.
  static bool Same(glm::vec3 a, glm::vec3 b);

  MoveType moveType = MoveType::Loop;
  float duration = 0.0f;
  float offset = 0.0f;
  glm::vec3 fromPosition{0.0f};
  glm::vec3 toPosition{0.0f};
  glm::vec3 fromRotation{0.0f};
  glm::vec3 toRotation{0.0f};
  glm::vec3 fromScale{1.0f};
  glm::vec3 toScale{1.0f};

 private:
  engine::Routine CyclePosition();
  engine::Routine CycleRotation();
  engine::Routine CycleScale();
};

// Walks its object round a closed list of points (local positions), turning
// it towards each, pausing there and popping its scale.
class PathMover : public engine::Component {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;

  EaseType moveEase = EaseType::Linear;
  EaseType stopEase = EaseType::Linear;
  float moveDuration = 0.0f;
  float stopTweenDuration = 0.0f;
  float stopDuration = 0.0f;
  glm::vec3 stopScale{1.0f};
  std::vector<glm::vec3> points;
  int startIndex = 0;

 private:
  engine::Routine MoveOnPath();
};
