#include "mascot/Smilik.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "mascot/SmilikEvents.h"
#include "mascot/VirtualScreen.h"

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
      if (ev->m_smilik == this) ev->m_smilik = nullptr;
    }
  }
}

bool Smilik::CharacterAlive() const {
  // SmilikEvents clears m_goSmilik when the character is destroyed.
  return m_goSmilik != nullptr;
}

void Smilik::OnCharacterDestroyed() {
  m_goSmilik = nullptr;
  m_animator = nullptr;
}

void Smilik::Init(int x, int y) {
  auto& eng = engine::Engine::Get();
  m_goSmilik = eng.world().Instantiate("SmileyPrefab");
  if (!m_goSmilik) {
    eng.log().Error("Smilik: the template \"SmileyPrefab\" could not be made");
    return;
  }
  m_animator = m_goSmilik->GetComponentInChildren<engine::Animator>(true);
  if (!m_animator) eng.log().Warning("Smilik: \"SmileyPrefab\" has no Animator");
  auto* events = m_goSmilik->GetComponentInChildren<SmilikEvents>(true);
  if (!events) {
    // Without it the idle timer and taps would never reach us.
    eng.log().Warning("Smilik: \"SmileyPrefab\" has no SmilikEvents; adding one");
    events = m_goSmilik->AddComponent<SmilikEvents>();
  }
  events->m_smilik = this;
  MoveTo(static_cast<float>(x), static_cast<float>(y));
  m_fStartTime = Now();
}

void Smilik::MoveTo(float x, float y) {
  if (!CharacterAlive()) return;
  glm::vec3 p = VirtualScreen::ToWorld(x, y);
  p.z = kSmilikDepth;
  m_goSmilik->SetPosition(p);
}

void Smilik::Play(const std::string& sState) {
  if (m_animator && CharacterAlive()) m_animator->Play(sState);
}

void Smilik::OnStatus(const std::string& status) {
  m_fStartTime = Now();
  Play(status);
}

void Smilik::DoTimer() {
  if (!m_timerActive) return;
  const float now = Now();
  if (now - m_fStartTime >= m_fPeriodIdle) {
    Play(PUZZLE_IDLE);
    m_fStartTime = now;
  }
}

double Smilik::IdleTimerDue() const {
  if (!m_timerActive) return engine::kIdleForever;
  return std::max(0.0, static_cast<double>(m_fStartTime) + m_fPeriodIdle - Now());
}

void Smilik::OnPressed() {
  if (!bSmilikEnabled) return;
  engine::Engine::Get().log().Info("SMILIK_TAPPED");
  Play(SMILIK_TAPPED);
}
