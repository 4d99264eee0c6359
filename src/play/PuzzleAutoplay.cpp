// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/PuzzleAutoplay.h"

#include <algorithm>
#include <cstdio>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "play/Clicker.h"
#include "play/DynamicImageBehaviour.h"
#include "play/IRVDynamic.h"
#include "play/IRVScene.h"
#include "play/Main.h"
#include "play/PlayLimitClock.h"

namespace {
// Runs the puzzle screen from PreUpdate as a small state machine: Idle picks a piece and presses
// the pointer on it, Dragging moves it over several frames and releases it, Pausing waits before
// the next one. Solved puzzles are not detected here but reported through the Clicker hub, whose
// callback counts them and sets the times for the screenshot and the end. PreUpdate handles those
// times first, then acts by the current screen. All times come from the same exact clock, so they
// can be compared directly.
const char* const kHubMethod = "PuzzleAutoplay";
// A scene that cannot go on (a load that never comes) is left after this long.
constexpr double kStuckSeconds = 12.0;

// A puzzle of one of the themes with pictures to show.
bool HasPlayableScene() {
  Global::EnsureStarted();
  const IRSceneContainer* catalogue = Global::SceneContainer();
  if (!catalogue || !catalogue->maIRScenes) return false;
  for (const IRScene& scene : *catalogue->maIRScenes) {
    // A scene without pictures is skipped even if its theme matches; one scene with both is enough
    // for true.
    if (!scene.maIRSprites || scene.maIRSprites->empty()) continue;
    for (const Bundle& bundle : Global::m_arrBundles) {
      if (scene.Bundle == bundle.m_sID) return true;
    }
  }
  return false;
}
}  // namespace

PuzzleAutoplay::PuzzleAutoplay(engine::Engine& engine, int puzzles, std::filesystem::path screenshotDir)
    : engine_(engine), puzzles_(puzzles), dir_(std::move(screenshotDir)) {
  // An empty path turns screenshots off. If the folder cannot be made, that is only logged and
  // play goes on.
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) engine_.log().Error("autoplay: cannot make " + dir_.string() + ": " + ec.message());
  }
  engine_.world().AddSystem(this);
  Subscribe();
}

PuzzleAutoplay::~PuzzleAutoplay() {
  Unsubscribe();
  engine_.world().RemoveSystem(this);
}

void PuzzleAutoplay::Subscribe() {
  if (subscribed_) return;
  // The hub stores a callback that captures this object, so the destructor has to remove it with
  // the same owner and method name.
  Clicker::Instance().onCall.Add(this, kHubMethod, [this](IRVScene*) { OnCompleted(); });
  subscribed_ = true;
}

void PuzzleAutoplay::Unsubscribe() {
  if (!subscribed_) return;
  Clicker::Instance().onCall.Remove(this, kHubMethod);
  subscribed_ = false;
}

void PuzzleAutoplay::OnCompleted() {
  ++completed_;
  const double now = engine_.clock().TimeExact();
  std::string line = "autoplay: puzzle " + std::to_string(completed_) + " of " + std::to_string(puzzles_) + " solved";
  if (report_) line += " (" + report_() + ")";
  engine_.log().Info(line);
  // Only times are stored here; PreUpdate does the work later. A puzzle solved at 10.0 s gets its
  // picture at 11.3 s and, if it was the last, the end at 11.6 s.
  if (!dir_.empty()) pendingShots_.push_back(now + kScreenshotAfter);
  if (completed_ >= puzzles_) quitAt_ = now + kQuitAfter;
  phase_ = Phase::Idle;
  piece_ = nullptr;
}

void PuzzleAutoplay::OnScreenLoaded(const std::string&) {
  screenStart_ = engine_.clock().TimeExact();
  // A screen change can cut a drag short. The button is released here, or the input would still
  // hold it down on the new screen.
  if (phase_ == Phase::Dragging) {
    if (auto* input = engine_.input()) input->InjectMouseButton(false, to_);
  }
  phase_ = Phase::Idle;
  piece_ = nullptr;  // its scene went with the screen
}

void PuzzleAutoplay::Move(glm::vec2 screen) {
  if (auto* input = engine_.input()) input->InjectMouseMove(screen);
}

bool PuzzleAutoplay::StartDrag(IRVScene& scene) {
  const engine::Camera* cam = engine::Camera::Main(engine_.world());
  if (!cam) return false;
  std::vector<IRVDynamic*> loose;
  for (auto& s : scene.lsIrvsprites) {
    auto* d = dynamic_cast<IRVDynamic*>(s.get());
    // Candidates are pieces that are loaded, not yet in place, able to be placed and have a
    // target. If there are none, the function returns false before any input is sent.
    if (d && d->m_bLoaded && !d->m_bInplace && !d->m_bNInplaceIsnotPossible && d->m_targetObject) {
      loose.push_back(d);
    }
  }
  if (loose.empty()) return false;
  auto& rnd = engine_.random();
  // The list's size is passed as the upper bound, so the index is valid only because Range leaves
  // that bound out.
  IRVDynamic* d = loose[static_cast<size_t>(rnd.Range(0, static_cast<int>(loose.size())))];
  const glm::vec2 size = d->PictureBehaviour()->m_v2DesiredSizeInWorld;
  const glm::vec3 corner = d->m_pictureObject->Position();
  // The picture's position is its corner, so half its size is added to grab the middle: corner (2,
  // 1) with size (1, 1) gives (2.5, 1.5).
  from_ = glm::vec2(cam->WorldToScreenPoint(corner + glm::vec3(size * 0.5f, 0.0f)));
  const glm::vec2 place = glm::vec2(cam->WorldToScreenPoint(d->m_targetObject->Position()));
  to_ = place;
  if (wrongNext_) {
    // Somewhere on the way, well off to the side of the place.
    const glm::vec2 screen = cam->ScreenSize();
    const glm::vec2 way = place - from_;
    // The sideways direction is the way turned by 90 degrees. For a way of one pixel or less a
    // fixed direction is used, as normalizing a zero vector gives no usable result.
    glm::vec2 side = glm::length(way) > 1.0f ? glm::normalize(glm::vec2(-way.y, way.x)) : glm::vec2(1.0f, 0.0f);
    // On a 1000 by 800 screen, from (200, 400) to a place at (700, 400), this gives (400, 560):
    // 40% of the way plus 160 pixels to the side.
    glm::vec2 wrong = from_ + way * 0.4f + side * (0.2f * screen.y);
    wrong = glm::clamp(wrong, screen * 0.08f, screen * 0.92f);
    // Clamping can push the spot back towards the place. If it ends up within 15% of the screen
    // height, the drag goes to the right place after all.
    if (glm::distance(wrong, place) > 0.15f * screen.y) to_ = wrong;
  }
  // This decides the next drag, not this one. The first drag is therefore right, and a wrong one
  // is always followed by a right one.
  wrongNext_ = !wrongNext_ && rnd.Value() < kWrongDropChance;
  piece_ = d;
  // The pointer moves before the button goes down, so that the press lands on the piece.
  Move(from_);
  if (auto* input = engine_.input()) input->InjectMouseButton(true, from_);
  phase_ = Phase::Dragging;
  phaseStart_ = engine_.clock().TimeExact();
  return true;
}

void PuzzleAutoplay::Fail(const std::string& why) {
  engine_.log().Error("autoplay: " + why + "; stopping");
  why_ = why;
  finished_ = true;
  failed_ = true;
  if (quitWhenDone_) engine_.platform().Quit();
}

void PuzzleAutoplay::PreUpdate() {
  const double now = engine_.clock().TimeExact();
  auto& world = engine_.world();
  if (!catalogueChecked_) {
    catalogueChecked_ = true;
    // Otherwise it would wait for ever on a home screen with nothing to play.
    if (!HasPlayableScene()) Fail("the scene catalogue has no puzzle to play");
  }

  // This runs before the finished_ check, so pictures still due are taken after the run has ended.
  // Each gets one try: a failed save is dropped, and its number is used again because numbers
  // follow the saved files.
  for (auto it = pendingShots_.begin(); it != pendingShots_.end();) {
    if (now + 1e-6 < *it) {
      ++it;
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "puzzle-%02d.png", static_cast<int>(shots_.size()) + 1);
    const auto file = dir_ / name;
    if (auto* r = engine_.renderer(); r && r->SaveScreenshot(file)) {
      shots_.push_back(file);
      engine_.log().Info("autoplay: saved " + file.string());
    } else {
      engine_.log().Warning("autoplay: could not save " + file.string());
    }
    it = pendingShots_.erase(it);
  }
  // A negative quitAt_ means no end is planned. The end also waits until no picture is due, and
  // resetting the time keeps this block from running again on the next frame.
  if (quitAt_ >= 0.0 && now + 1e-6 >= quitAt_ && pendingShots_.empty()) {
    if (!finished_) engine_.log().Info("autoplay: done after " + std::to_string(completed_) + " puzzles");
    finished_ = true;
    quitAt_ = -1.0;
    if (quitWhenDone_) engine_.platform().Quit();
  }
  if (finished_) return;

  const std::string& screen = world.CurrentScreen();
  if (screen == PlayLimitClock::kSleepScreen) {
    Fail("the day's play limit is used up (a grown-up can give more time on the night screen)");
    return;
  }
  if (screen == screen_names::kHome) {
    // Who plays? The first child, as a tap on the first picture.
    if (world.FindAny("CanvasChildPicker")) {
      if (now - screenStart_ > 0.5) world.CallHandler("OnButtonChild1");
      return;
    }
    // Back home after a theme's last puzzle: play the theme again.
    if (now - screenStart_ > 1.0) {
      // Restarting the timer spaces the attempts a second apart, instead of entering the theme on
      // every frame until the screen changes.
      screenStart_ = now;
      // As the theme's button would; the home screen is a layer above this one.
      if (Global::EnterBundle(Global::m_nCurrentBundleIndex)) world.LoadScreen(screen_names::kPuzzles);
    }
    return;
  }
  if (screen != screen_names::kPuzzles) return;
  Main* main = world.FindComponent<Main>();
  IRVScene* scene = main ? main->m_irvsceneCurrent.get() : nullptr;
  if (!scene) return;

  switch (phase_) {
    case Phase::Dragging: {
      // Progress follows elapsed time, not frames: 0.2 s into a 0.5 s drag the pointer is 40%
      // along, whatever the frame rate.
      const float t = static_cast<float>((now - phaseStart_) / kDragSeconds);
      if (t < 1.0f) {
        Move(from_ + (to_ - from_) * t);
      } else {
        // Frames rarely fall exactly on the end of the drag, so the pointer is put on the target
        // before the release.
        Move(to_);
        if (auto* input = engine_.input()) input->InjectMouseButton(false, to_);
        phase_ = Phase::Pausing;
        phaseStart_ = now;
      }
      break;
    }
    case Phase::Pausing:
      if (now - phaseStart_ >= kPauseSeconds) phase_ = Phase::Idle;
      break;
    case Phase::Idle: {
      const bool shown =
          scene->m_rootObject && glm::distance(scene->m_rootObject->LocalPosition(), scene->m_v3storedPosition) < 1e-3f;
      // Screen points are worked out once, when a drag starts, so the scene must first rest at its
      // stored position with its pictures settled.
      if (!shown || !scene->AllPicturesSettled()) return;
      // Order matters: StartDrag is tried first, and a success ends the step. Only with nothing to
      // drag, no sequence running and 12 s gone since both the screen load and the scene's start
      // does the code below run.
      if (StartDrag(*scene) || now - screenStart_ < kStuckSeconds || now - scene->m_dStartTime < kStuckSeconds ||
          main->IsRunningSequence()) {
        break;
      }
      bool solved = true;
      for (auto& sp : scene->lsIrvsprites) {
        auto* d = dynamic_cast<IRVDynamic*>(sp.get());
        // Pieces that cannot be placed do not count against a solved puzzle.
        if (d && !d->m_bNInplaceIsnotPossible && !d->m_bInplace) solved = false;
      }
      if (solved) {
        // The screen this puzzle was to lead to is missing: go on with the next one.
        engine_.log().Warning("autoplay: the puzzle screen was not left; loading \"Puzzles\" again");
        // Gives the reload a fresh 12 s before it can be judged stuck in turn.
        screenStart_ = now;
        world.LoadScreen(screen_names::kPuzzles);
      } else {
        Fail("a piece of this puzzle never arrived");
      }
      break;
    }
  }
}
