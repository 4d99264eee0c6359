// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/StarBar.h"

#include <cmath>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "play/Main.h"
#include "play/PuzzleUi.h"

namespace {
// Drives the star bar through objects looked up by numbered names, counted from 1. Reset fits the
// bar to the session length, ShowEarned lights the places already solved, and AddOne lights one
// more and restarts the bounce timer. Update then feeds frame time to BounceStep until that timer
// passes Main::starBounceDur, after which the component reports itself idle.
std::string StarName(int i) { return "ImageStar" + std::to_string(i); }
std::string ShadowName(int i) { return "ImageStarShadow" + std::to_string(i); }
}  // namespace

// Longer sessions get a wider bar: 5 puzzles span 0.4 to 0.6, 20 span 0.2 to 0.8. A length without
// its own case takes the default.
StarBar::BarLayout StarBar::LayoutFor(int numPuzzles) {
  switch (numPuzzles) {
    case 5:
      return {0.4f, 0.6f, 0.05f, 0.95f, 0.07f, 0.93f};
    case 7:
      return {0.36f, 0.64f, 0.05f, 0.95f, 0.06f, 0.94f};
    case 15:
      return {0.26f, 0.74f, 0.03f, 0.97f, 0.04f, 0.96f};
    case 20:
      return {0.2f, 0.8f, 0.02f, 0.98f, 0.025f, 0.975f};
    default:
      return {0.33f, 0.67f, 0.04f, 0.96f, 0.05f, 0.95f};
  }
}

// Starts at double size and settles: t = 0 gives 1 * |cos 0| + 1 = 2, t = 1 gives 0 + 1 = 1. The
// absolute cosine makes the rebounds and 1 - t flattens them.
float StarBar::BounceScale(float t) { return (1.0f - t) * std::fabs(std::cos(10.0f * t)) + 1.0f; }

void StarBar::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  tokenPath_ = settings.value("audioClipToken", tokenPath_);
}

void StarBar::Awake() {
  if (!tokenPath_.empty()) audioClipToken = engine().audio().Load(tokenPath_);
}

void StarBar::Update() { BounceStep(engine().clock().Delta()); }

// Uses the same test as BounceStep, so frames are asked for exactly as long as there is a bounce
// to advance.
double StarBar::IdleFor() const { return currentStarTime > Main::starBounceDur ? engine::kIdleForever : 0.0; }

void StarBar::Reset(int n) {
  auto& w = world();
  progressBar = w.FindAny("PanelProgressBar");
  panel_Stars = w.FindAny("PanelStars");
  panelShadow = w.FindAny("PanelStarShadows");
  imagePrBarL = w.FindAny("ImageProgressBarLeft");
  imagePrBarR = w.FindAny("ImageProgressBarRight");

  const BarLayout l = LayoutFor(n);
  puzzleui::SetAnchors(progressBar, {l.barFrom, 0.0f}, {l.barTo, 0.06f});
  puzzleui::SetAnchors(panel_Stars, {l.starsFrom, 0.2f}, {l.starsTo, 0.8f});
  puzzleui::SetAnchors(panelShadow, {l.starsFrom, 0.25f}, {l.starsTo, 0.75f});
  puzzleui::SetAnchorMax(imagePrBarL, {l.capLeft, 1.0f});
  puzzleui::SetAnchorMin(imagePrBarR, {l.capRight, 0.0f});

  const float fn = static_cast<float>(n);
  // Each place takes an equal slice: with n = 5, star 3 spans 0.4 to 0.6 and is turned by 30
  // degrees. With n = 0 the loop is skipped, so nothing is divided by zero.
  for (int i = 1; i <= n && i <= MAX_STARS; ++i) {
    const glm::vec2 from{static_cast<float>(i - 1) / fn, 0.0f};
    const glm::vec2 to{static_cast<float>(i) / fn, 1.0f};
    const float turn = static_cast<float>(i - 1) * 15.0f;
    for (engine::Object* o : {w.FindAny(StarName(i)), w.FindAny(ShadowName(i))}) {
      puzzleui::SetAnchors(o, from, to);
      puzzleui::SetRotation(o, turn);
    }
  }
  // Places beyond the session lose both star and shadow; the images of places 1 to n keep their
  // on/off state here.
  for (int i = n + 1; i <= MAX_STARS; ++i) {
    puzzleui::SetImageEnabled(w.FindAny(StarName(i)), false);
    puzzleui::SetImageEnabled(w.FindAny(ShadowName(i)), false);
  }
}

void StarBar::ShowEarned(int solved) {
  auto& w = world();
  for (int i = 1; i <= solved && i <= MAX_STARS; ++i) {
    puzzleui::SetImageEnabled(w.FindAny(StarName(i)), true);
    puzzleui::SetImageEnabled(w.FindAny(ShadowName(i)), false);
  }
}

void StarBar::AddOne(int k, bool withSound) {
  auto& w = world();
  engine::Object* star = w.FindAny(StarName(k));
  engine::Object* shadow = w.FindAny(ShadowName(k));
  puzzleui::SetImageEnabled(star, true);
  puzzleui::SetImageEnabled(shadow, false);
  activeStar = star;
  activeShad = shadow;
  // Zero puts the timer back inside the bounce, which makes BounceStep and IdleFor active again.
  currentStarTime = 0.0f;
  if (withSound && audioClipToken) {
    const engine::Camera* cam = engine::Camera::Main();
    engine().audio().PlayClipAtPoint(audioClipToken, cam ? cam->object().Position() : glm::vec3(0.0f));
  }
}

void StarBar::BounceStep(float delta) {
  if (currentStarTime > Main::starBounceDur) return;
  currentStarTime += delta;
  const float s = BounceScale(currentStarTime / Main::starBounceDur);
  // The star may be destroyed while it still bounces, so the kept pointer is checked before use.
  if (activeStar && world().IsAlive(activeStar)) activeStar->SetLocalScale(glm::vec3(s, s, 1.0f));
}
