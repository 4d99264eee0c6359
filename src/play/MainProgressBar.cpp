// The puzzle screen's star bar, the veil between puzzles and the choice of
// the transition effect.
#include <cmath>

#include "content/Global.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/World.h"
#include "play/Main.h"
#include "play/PuzzleUi.h"
#include "play/ScreenVeil.h"

namespace {
const char* const kTransitionCounterKey = "transitionTypeCounter";
// Transition effects sit in front of everything in the world.
constexpr float kTransitionDepth = -8.0f;

std::string StarName(int i) { return "ImageStar" + std::to_string(i); }
std::string ShadowName(int i) { return "ImageStarShadow" + std::to_string(i); }
}  // namespace

Main::BarLayout Main::BarLayoutFor(int numPuzzles) {
  switch (numPuzzles) {
    case 5: return {0.4f, 0.6f, 0.05f, 0.95f, 0.07f, 0.93f};
    case 7: return {0.36f, 0.64f, 0.05f, 0.95f, 0.06f, 0.94f};
    case 15: return {0.26f, 0.74f, 0.03f, 0.97f, 0.04f, 0.96f};
    case 20: return {0.2f, 0.8f, 0.02f, 0.98f, 0.025f, 0.975f};
    default: return {0.33f, 0.67f, 0.04f, 0.96f, 0.05f, 0.95f};
  }
}

void Main::ResetProgressBar() {
  auto& w = world();
  const int n = Global::numPuzzlesInSession;
  progressBar = w.FindAny("PanelProgressBar");
  panel_Stars = w.FindAny("PanelStars");
  panelShadow = w.FindAny("PanelStarShadows");
  imagePrBarL = w.FindAny("ImageProgressBarLeft");
  imagePrBarR = w.FindAny("ImageProgressBarRight");

  const BarLayout l = BarLayoutFor(n);
  puzzleui::SetAnchors(progressBar, {l.barFrom, 0.0f}, {l.barTo, 0.06f});
  puzzleui::SetAnchors(panel_Stars, {l.starsFrom, 0.2f}, {l.starsTo, 0.8f});
  puzzleui::SetAnchors(panelShadow, {l.starsFrom, 0.25f}, {l.starsTo, 0.75f});
  puzzleui::SetAnchorMax(imagePrBarL, {l.capLeft, 1.0f});
  puzzleui::SetAnchorMin(imagePrBarR, {l.capRight, 0.0f});

  const float fn = static_cast<float>(n);
  for (int i = 1; i <= n && i <= MAX_STARS; ++i) {
    const glm::vec2 from{static_cast<float>(i - 1) / fn, 0.0f};
    const glm::vec2 to{static_cast<float>(i) / fn, 1.0f};
    const float turn = static_cast<float>(i - 1) * 15.0f;
    for (engine::Object* o : {w.FindAny(StarName(i)), w.FindAny(ShadowName(i))}) {
      puzzleui::SetAnchors(o, from, to);
      puzzleui::SetRotation(o, turn);
    }
  }
  for (int i = n + 1; i <= MAX_STARS; ++i) {
    puzzleui::SetImageEnabled(w.FindAny(StarName(i)), false);
    puzzleui::SetImageEnabled(w.FindAny(ShadowName(i)), false);
  }
}

void Main::SetEarnedStarsOnProgressBar() {
  auto& w = world();
  for (int i = 1; i <= Global::puzzleNumInThisSession && i <= MAX_STARS; ++i) {
    puzzleui::SetImageEnabled(w.FindAny(StarName(i)), true);
    puzzleui::SetImageEnabled(w.FindAny(ShadowName(i)), false);
  }
}

void Main::AddOneStarToProgressBar() {
  auto& w = world();
  const int k = bEndOfSession ? Global::numPuzzlesInSession : Global::puzzleNumInThisSession;
  engine::Object* star = w.FindAny(StarName(k));
  engine::Object* shadow = w.FindAny(ShadowName(k));
  puzzleui::SetImageEnabled(star, true);
  puzzleui::SetImageEnabled(shadow, false);
  activeStar = star;
  activeShad = shadow;
  currentStarTime = 0.0f;
  if (Global::bSoundOn && audioClipToken) {
    const engine::Camera* cam = engine::Camera::Main();
    engine().audio().PlayClipAtPoint(audioClipToken,
                                     cam ? cam->object().Position() : glm::vec3(0.0f));
  }
}

float Main::StarBounceScale(float t) {
  return (1.0f - t) * std::fabs(std::cos(10.0f * t)) + 1.0f;
}

void Main::StarBounceStep(float delta) {
  if (currentStarTime > starBounceDur) return;
  currentStarTime += delta;
  const float s = StarBounceScale(currentStarTime / starBounceDur);
  if (activeStar && world().IsAlive(activeStar)) activeStar->SetLocalScale(glm::vec3(s, s, 1.0f));
}

void Main::SetGOInBetweenScenesDimmingAlpha(float fAlpha) {
  engine::Object* o = world().FindAny("GOInBetweenScenes");
  auto* veil = o ? o->GetComponent<ScreenVeil>() : nullptr;
  if (!veil) return;
  veil->color = glm::vec4(1.0f, 1.0f, 1.0f, fAlpha);
}

void Main::DimForTransitionBetweenPuzzles() {
  SetGOInBetweenScenesDimmingAlpha(0.2f);
  puzzleui::SetImageColor(buttonHome, color10PercTransparent);
}

void Main::UnDimAfterTransitionBetweenPuzzles() {
  SetGOInBetweenScenesDimmingAlpha(0.0f);
  puzzleui::SetImageColor(buttonHome, colorWhite);
}

std::pair<std::string, int> Main::TransitionForCounter(std::optional<int> stored) {
  const std::string base = "ParticleSystem_Transition";
  if (!stored) return {base + "1", 2};
  const int k = *stored;
  if (k >= 1 && k <= 8) return {base + std::to_string(k), k + 1};
  if (k == 9 || k == 10) return {base + std::to_string(k), 1};
  return {base + "1", k + 1 < 10 ? k + 1 : 1};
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
  settings.SetInt(kTransitionCounterKey, next);
  settings.Save();
}
