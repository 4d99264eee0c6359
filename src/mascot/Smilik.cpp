// SPDX-License-Identifier: GPL-3.0-or-later
#include "mascot/Smilik.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/Areas.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "mascot/SmilikEvents.h"
#include "mascot/VirtualScreen.h"

// Turns puzzle statuses, taps and elapsed idle time into animation states on a character object
// that it points to but does not own. Init or Adopt supplies the character and links its
// SmilikEvents back here; without a character, Play and MoveTo do nothing. OnStatus and DoTimer
// share m_fStartTime, so each status puts off the idle animation by a full period.
const std::string Smilik::PUZZLE_CORRECT_ANSWER = "Smiley_Correct-Answer_10-8";
const std::string Smilik::PUZZLE_WRONG_ANSWER = "Smiley_Wrong-Answer_10-8";
const std::string Smilik::PUZZLE_FINISHED1 = "Smiley_Finished-Puzzle_10-8";
const std::string Smilik::PUZZLE_FINISHED2 = "Smiley_Finished-Puzzle_Clapping";
const std::string Smilik::PUZZLE_FINISHED3 = "Smiley_Finished-Puzzle_DancingHands";
const std::string Smilik::PUZZLE_FINISHED4 = "Smiley_Finished-Puzzle_ThumbsUp";
const std::string Smilik::PUZZLE_IDLE = "Smiley_Idle_10-8";
const std::string Smilik::SMILIK_TAPPED = "Smiley_Tapped_10-8";
const std::string Smilik::PUZZLE_THINKING = "Smiley_ThinkingStateStatic";

namespace {
constexpr float kSmilikDepth = -5.0f;  // in front of the scene's pictures (5 … -2.5)

float Now() { return engine::Engine::Get().clock().Time(); }
}  // namespace

Smilik::Smilik() = default;

Smilik::~Smilik() {
  // The puzzle screen may drop its mascot before the screen's objects go;
  // the character must not call back into a dead Smilik.
  if (CharacterAlive()) {
    for (auto* ev : m_goSmilik->GetComponents<SmilikEvents>()) {
      // Cut only a link to this object: another Smilik may have taken over the same character.
      if (ev->m_smilik == this) ev->m_smilik = nullptr;
    }
  }
}

bool Smilik::CharacterAlive() const {
  // SmilikEvents clears m_goSmilik when the character is destroyed.
  return m_goSmilik != nullptr;
}

// Both pointers are dropped together because the animator belongs to the character's tree and
// would dangle after it.
void Smilik::OnCharacterDestroyed() {
  m_goSmilik = nullptr;
  m_animator = nullptr;
}

void Smilik::Init(int x, int y, const std::string& prefab) {
  auto& eng = engine::Engine::Get();
  m_goSmilik = eng.world().Instantiate(prefab);
  if (!m_goSmilik) {
    eng.log().Error("Smilik: the template \"" + prefab + "\" could not be made");
    return;
  }
  m_animator = m_goSmilik->GetComponentInChildren<engine::Animator>(true);
  if (!m_animator) eng.log().Warning("Smilik: \"" + prefab + "\" has no Animator");
  auto* events = m_goSmilik->GetComponentInChildren<SmilikEvents>(true);
  if (!events) {
    // Without it the idle timer and taps would never reach us.
    eng.log().Warning("Smilik: \"" + prefab + "\" has no SmilikEvents; adding one");
    events = m_goSmilik->AddComponent<SmilikEvents>();
  }
  events->m_smilik = this;
  // Read before MoveTo, which overwrites the object's scale with this value times the fit factor.
  m_v3BaseScale = m_goSmilik->LocalScale();
  MoveTo(static_cast<float>(x), static_cast<float>(y));
  m_fStartTime = Now();
}

void Smilik::Adopt(engine::Object* character) {
  m_goSmilik = character;
  if (!character) return;
  m_animator = character->GetComponentInChildren<engine::Animator>(true);
  if (auto* events = character->GetComponentInChildren<SmilikEvents>(true)) events->m_smilik = this;
  m_fStartTime = Now();
}

void Smilik::MoveTo(float x, float y) {
  if (!CharacterAlive()) return;
  glm::vec3 p = VirtualScreen::ToWorld(x, y);
  p.z = kSmilikDepth;
  m_goSmilik->SetLocalScale(m_v3BaseScale * VirtualScreen::FitShrink());
  // Scaled from the stored base, not the current scale, so repeated moves do not compound the
  // shrink. Scale and position are both set before KeepOnScreen, which measures the resulting
  // outline.
  m_goSmilik->SetPosition(p);
  KeepOnScreen(m_goSmilik);
}

// In a narrow (portrait) or very wide window the design point can put part of
// the character past an edge; it is moved in just far enough to be whole.
void Smilik::KeepOnScreen(engine::Object* character) {
  if (!character) return;
  const engine::Camera* cam = engine::Camera::Main();
  const auto* area = character->GetComponentInChildren<engine::Area>();
  if (!cam || !area) return;
  const auto outline = area->WorldOutline();
  if (outline.empty()) return;
  glm::vec2 lo = outline.front(), hi = outline.front();
  for (const glm::vec2& q : outline) {
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  const glm::vec3 at = character->Position();
  // The view's half extents depend on depth, so the position is first turned into the camera's own
  // axes.
  const glm::vec3 local = glm::inverse(cam->object().Rotation()) * (at - cam->object().Position());
  const glm::vec2 half = cam->HalfExtentsAt(local.z);
  const glm::vec2 centre(cam->object().Position());
  glm::vec2 shift(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const float viewLo = centre[axis] - half[axis], viewHi = centre[axis] + half[axis];
    // Past this check the box is smaller than the view, so at most one edge sticks out. With a
    // view of -4 to 4 and a box of 3 to 5, the shift is 4 - 5 = -1, giving 2 to 4.
    if (hi[axis] - lo[axis] >= viewHi - viewLo) continue;  // larger than the view: leave it
    if (lo[axis] < viewLo) shift[axis] = viewLo - lo[axis];
    if (hi[axis] > viewHi) shift[axis] = viewHi - hi[axis];
  }
  if (shift != glm::vec2(0.0f)) character->SetPosition(at + glm::vec3(shift, 0.0f));
}

void Smilik::Play(const std::string& sState) {
  // A living character may still have no animator, since Init only warns about that.
  if (m_animator && CharacterAlive()) m_animator->Play(sState);
}

void Smilik::OnStatus(const std::string& status) {
  m_fStartTime = Now();
  Play(status);
}

void Smilik::DoTimer() {
  if (!m_timerActive) return;
  const float now = Now();
  // With a start of 10 and a period of 5, idle plays on the first frame at or after 15, then again
  // a period after that frame.
  if (now - m_fStartTime >= m_fPeriodIdle) {
    Play(PUZZLE_IDLE);
    m_fStartTime = now;
  }
}

// Mirrors DoTimer's condition: start 10, period 5 and now 12 give 3 seconds; an overdue timer
// gives 0.
double Smilik::IdleTimerDue() const {
  if (!m_timerActive) return engine::kIdleForever;
  return std::max(0.0, static_cast<double>(m_fStartTime) + m_fPeriodIdle - Now());
}

// Leaves m_fStartTime alone, so a tap does not delay the idle animation.
void Smilik::OnPressed() {
  if (!bSmilikEnabled) return;
  engine::Engine::Get().log().Info("SMILIK_TAPPED");
  Play(SMILIK_TAPPED);
}
