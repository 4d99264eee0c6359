// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/StuckHelp.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"
#include "motion/Ease.h"
#include "play/DynamicImageBehaviour.h"
#include "play/IRVDynamic.h"
#include "play/Main.h"
#include "store/Family.h"

namespace {

// Builds and animates the hints for a piece that keeps being dropped wrongly. OnWrongDrop decides
// from the drop count which cues to create, places and scales them, and fills in their
// StuckHelpCue. From then on each cue runs on its own elapsed time in Update and destroys its
// object at the end, so the caller keeps no reference to it.
constexpr const char* kGlowPicture = "ui/help_glow.png";
constexpr const char* kHandPicture = "ui/help_hand.png";
// The glow is a little larger than the place; the hand's fingertip is its pivot.
constexpr float kGlowMargin = 1.3f;
constexpr float kHandSize = 2.2f;  // world units on a screen the puzzle fills at 4:3
const glm::vec2 kFingertip{0.3f, 0.93f};
// In front of the background and the static pictures, behind the pieces;
// the hand in front of the pieces, behind the mascot.
constexpr float kPulseZ = 0.0f;
constexpr float kHandZ = -4.6f;

// XT and YT mark the upper left corner of the place, so the centre lies half a width right and
// half a height down: corner (3, 4) with size (2, 1) gives (4, 3.5). The z of 0 is a filler that
// callers replace.
glm::vec3 PlaceCentre(const IRVDynamic& piece, glm::vec2 size) {
  const glm::vec3 t = Main::GetWorldPosFromVirtualScreenXY(piece.m_irsprite->XT, piece.m_irsprite->YT);
  return {t.x + size.x * 0.5f, t.y - size.y * 0.5f, 0.0f};
}

// The tint starts with alpha 0, so the picture stays unseen until the cue's first Update sets its
// real opacity.
engine::Object* MakeCue(engine::Object* parent, const char* name, const char* picture, glm::vec2 pivot) {
  auto& world = engine::Engine::Get().world();
  const nlohmann::json spec = {
      {"name", name},
      {"components",
       {{{"type", "SpriteRenderer"}, {"picture", picture}, {"pivot", {pivot.x, pivot.y}}, {"tint", {1, 1, 1, 0}}},
        {{"type", "StuckHelpCue"}}}}};
  return world.Build(spec, parent);
}

// Longer side of the unscaled picture, or 0 without a sprite renderer; callers then fall back to
// scale 1 instead of dividing by zero.
float SizeOf(engine::Object* o) {
  auto* sr = o ? o->GetComponent<engine::SpriteRenderer>() : nullptr;
  const glm::vec2 s = sr ? sr->LocalSize() : glm::vec2(0.0f);
  return std::max(s.x, s.y);
}

}  // namespace

namespace stuck_help {

void OnWrongDrop(IRVDynamic& piece) {
  if (!Family::HelpOn() || piece.m_bNInplaceIsnotPossible || !piece.m_irsprite || !piece.PictureBehaviour()) return;
  const int n = piece.m_nWrongDrops;
  // Drops 2 and 3 bring the pulse alone; from drop 4 on each wrong drop brings both pulse and
  // hand.
  if (n < kPulseAfter) return;
  const glm::vec2 size = piece.PictureBehaviour()->m_v2DesiredSizeInWorld;
  const glm::vec3 place = PlaceCentre(piece, size);
  auto& log = engine::Engine::Get().log();

  if (engine::Object* glow = MakeCue(piece.m_goparent, "HelpPulse", kGlowPicture, {0.5f, 0.5f})) {
    auto* cue = glow->GetComponent<StuckHelpCue>();
    cue->kind = StuckHelpCue::Kind::Pulse;
    cue->from = cue->to = glm::vec3(place.x, place.y, kPulseZ);
    const float picture = SizeOf(glow);
    const float want = std::max(size.x, size.y) * kGlowMargin;
    // Scales the picture to the wanted world size: a place 2 units long wants 2 * 1.3 = 2.6, so a
    // picture 5.2 long gets scale 0.5.
    cue->baseScale = glm::vec3(picture > 0.0f ? want / picture : 1.0f);
    glow->SetLocalPosition(cue->from);
    glow->SetLocalScale(cue->baseScale);
    log.Info("help: the place of \"" + piece.m_irsprite->Name.value_or("") + "\" pulses");
  }
  if (n < kHandAfter) return;
  if (engine::Object* hand = MakeCue(piece.m_goparent, "HelpHand", kHandPicture, kFingertip)) {
    auto* cue = hand->GetComponent<StuckHelpCue>();
    cue->kind = StuckHelpCue::Kind::Hand;
    // From where the piece lies once it is back home.
    const glm::vec3 home = piece.m_vOriginalPosition;
    cue->from = glm::vec3(home.x + size.x * 0.5f, home.y + size.y * 0.5f, kHandZ);
    cue->to = glm::vec3(place.x, place.y, kHandZ);
    const float picture = SizeOf(hand);
    // FitShrink makes the hand smaller together with the puzzle on screens it does not fill.
    cue->baseScale = glm::vec3(picture > 0.0f ? kHandSize * Main::FitShrink() / picture : 1.0f);
    hand->SetLocalPosition(cue->from);
    hand->SetLocalScale(cue->baseScale);
    log.Info("help: a hand shows the place of \"" + piece.m_irsprite->Name.value_or("") + "\"");
  }
}

}  // namespace stuck_help

float StuckHelpCue::Progress() const {
  if (kind == Kind::Pulse) return std::min(1.0f, elapsed / stuck_help::kPulseDuration);
  const float t = elapsed - stuck_help::kHandDelay - stuck_help::kHandFade;
  return std::clamp(t / stuck_help::kHandGlide, 0.0f, 1.0f);
}

void StuckHelpCue::Update() {
  using namespace stuck_help;
  elapsed += engine().clock().Delta();
  auto* sr = object().GetComponent<engine::SpriteRenderer>();
  constexpr float pi = std::numbers::pi_v<float>;
  if (kind == Kind::Pulse) {
    if (elapsed >= kPulseDuration) {
      world().Destroy(&object());
      return;
    }
    // Two soft beats: larger and brighter, then back.
    const float beat = std::sin(pi * elapsed / (kPulseDuration * 0.5f));
    const float k = beat * beat;
    object().SetLocalScale(baseScale * (1.0f + 0.12f * k));
    if (sr) sr->tint = glm::vec4(1.0f, 1.0f, 0.85f, 0.8f * k);
    return;
  }
  // 0.35 + 0.25 + 1.2 + 0.4 + 0.25 = 2.45 s; kHandFade counts twice, for fading in and out.
  const float total = kHandDelay + kHandFade + kHandGlide + kHandHold + kHandFade;
  if (elapsed >= total) {
    world().Destroy(&object());
    return;
  }
  float alpha = 1.0f;
  if (elapsed < kHandDelay) {
    alpha = 0.0f;
  } else if (elapsed < kHandDelay + kHandFade) {
    alpha = (elapsed - kHandDelay) / kHandFade;
  } else if (elapsed > total - kHandFade) {
    // Falls from 1 at 2.2 s to 0 at 2.45 s, so the hand has vanished by the time its object is
    // destroyed.
    alpha = (total - elapsed) / kHandFade;
  }
  const float p = Ease::SineInOut(Progress());
  object().SetLocalPosition(from + (to - from) * p);
  if (sr) sr->tint = glm::vec4(1.0f, 1.0f, 1.0f, alpha);
}
