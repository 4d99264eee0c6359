// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/Component.h"

class IRVDynamic;

// Sits on a target area (template "TargetGameObject") and names the piece
// whose place it marks.
class TargetBehaviour : public engine::Component {
 public:
  IRVDynamic* m_irvSprite = nullptr;
};
