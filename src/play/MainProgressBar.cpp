// SPDX-License-Identifier: GPL-3.0-or-later
// The puzzle controller's calls of its star bar and veil, and the choice of
// the transition effect.
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/World.h"
#include "play/Main.h"
#include "play/PuzzleVeil.h"
#include "play/StarBar.h"

namespace {
const char* const kTransitionCounterKey = "transitionTypeCounter";
// Transition effects sit in front of everything in the world.
constexpr float kTransitionDepth = -8.0f;
}  // namespace

void Main::ResetProgressBar() {
  if (starBar) starBar->Reset(Global::numPuzzlesInSession);
}

void Main::SetEarnedStarsOnProgressBar() {
  if (starBar) starBar->ShowEarned(Global::puzzleNumInThisSession);
}

void Main::AddOneStarToProgressBar() {
  // The completion that ends a session has already set the puzzle number back to 0, so the session
  // length stands in for it: with five puzzles the third completion passes 3 and the fifth passes
  // 5, not 0.
  const int k = bEndOfSession ? Global::numPuzzlesInSession : Global::puzzleNumInThisSession;
  if (starBar) starBar->AddOne(k, Global::bSoundOn);
}

void Main::SetGOInBetweenScenesDimmingAlpha(float fAlpha) {
  if (veil) veil->SetAlpha(fAlpha);
}

void Main::DimForTransitionBetweenPuzzles() {
  if (veil) veil->Dim();
}

void Main::UnDimAfterTransitionBetweenPuzzles() {
  if (veil) veil->Undim();
}

// Returns the template name and the counter to store next. A missing counter gives effect 1 and
// stores 2, 8 gives effect 8 and stores 9, and 9 gives effect 9 and stores 1. Values outside 1 to
// 10 fall back to effect 1: 0 stores 1, and 12 also stores 1.
std::pair<std::string, int> Main::TransitionForCounter(std::optional<int> stored) {
  const std::string base = "ParticleSystem_Transition";
  if (!stored) return {base + "1", 2};
  const int k = *stored;
  if (k >= 1 && k <= 8) return {base + std::to_string(k), k + 1};
  if (k == 9 || k == 10) return {base + std::to_string(k), 1};
  return {base + "1", k + 1 < 10 ? k + 1 : 1};
}

std::string Main::NextTransition() {
  auto& settings = engine().settings();
  std::optional<int> stored;
  if (settings.HasKey(kTransitionCounterKey)) stored = settings.GetInt(kTransitionCounterKey);
  return TransitionForCounter(stored).first;
}

void Main::LoadTransitionFromResources() {
  auto& settings = engine().settings();
  std::optional<int> stored;
  if (settings.HasKey(kTransitionCounterKey)) stored = settings.GetInt(kTransitionCounterKey);
  const auto [name, next] = TransitionForCounter(stored);
  m_psSceneTransition = world().Instantiate(name);
  if (m_psSceneTransition) {
    glm::vec3 p = m_psSceneTransition->LocalPosition();
    p.z = kTransitionDepth;
    m_psSceneTransition->SetLocalPosition(p);
  } else {
    engine().log().Error("LoadTransitionFromResources: cannot make \"" + name + "\"");
  }
  // Written with the next save (each completion's): an fsync here would
  // hold up the frame the transition starts in.
  settings.SetInt(kTransitionCounterKey, next);
}
