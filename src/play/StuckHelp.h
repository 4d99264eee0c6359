// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>

#include "engine/Component.h"

class IRVDynamic;

// Help for a child who is stuck on a piece: after its second wrong drop the
// piece's place pulses gently, from the fourth on a hand also glides from the
// piece to its place. Parents switch it on in their corner (Family::HelpOn).
namespace stuck_help {

constexpr int kPulseAfter = 2;
constexpr int kHandAfter = 4;
constexpr float kPulseDuration = 1.5f;
// The hand waits for the piece to glide home, then glides to the place.
constexpr float kHandDelay = 0.35f;
constexpr float kHandFade = 0.25f;
constexpr float kHandGlide = 1.2f;
constexpr float kHandHold = 0.4f;

// Called by the scene after each wrong drop of `piece` (its count already raised).
void OnWrongDrop(IRVDynamic& piece);

}  // namespace stuck_help

// One cue on the puzzle: the pulse over a place, or the gliding hand. It
// animates itself and goes away when done.
class StuckHelpCue : public engine::Component {
 public:
  enum class Kind { Pulse, Hand };
  void Update() override;

  Kind kind = Kind::Pulse;
  glm::vec3 from{0.0f};  // local positions under the scene's root
  glm::vec3 to{0.0f};
  glm::vec3 baseScale{1.0f};
  float elapsed = 0.0f;
  // Where the cue is now (tests, screenshots).
  float Progress() const;
};
