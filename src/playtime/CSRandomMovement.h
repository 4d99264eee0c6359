// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/Component.h"

// A slow random drift in the x–y plane, a slow circle about the vertical axis
// through the origin, and a pull back when the object leaves the view.
class CSRandomMovement : public engine::Component {
 public:
  static constexpr float kRandomStep = 10.0f;
  static constexpr float kRandomScale = 5000.0f;
  static constexpr float kFarPull = 5.0f;
  static constexpr float kViewPull = 2000.0f;
  static constexpr float kMaxSpeed = 0.05f;
  static constexpr float kDegreesPerSecond = 10.0f;
  static constexpr float kFramesPerSecond = 60.0f;  // the frames `vx` and `vy` are given per

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Update() override;

  void ChangeRotationAndSpeed();
  bool IsInCameraView() const;

  float rotationTime = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
  float distanceToPush = 2000.0f;
  bool RotateAround = true;
};
