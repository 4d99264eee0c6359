// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/World.h"

namespace engine {
class Engine;
}
class IRVDynamic;
class IRVScene;

// Plays puzzles as a child would, for demos, soak runs and benchmarks: drags
// each real piece from where it lies onto its place over about half a
// second, now and then to a wrong spot first, through the real pointer
// input. Optionally saves a picture shortly after each completion, once the
// new star shows. After `puzzles` completions it ends the app.
class PuzzleAutoplay : public engine::System {
 public:
  static constexpr float kDragSeconds = 0.5f;
  static constexpr float kPauseSeconds = 0.35f;
  static constexpr float kWrongDropChance = 0.2f;
  // After a completion: the picture once the star has shown, the end once the resume point is stored.
  static constexpr float kScreenshotAfter = 1.3f;
  static constexpr float kQuitAfter = 1.6f;

  PuzzleAutoplay(engine::Engine& engine, int puzzles, std::filesystem::path screenshotDir = {});
  ~PuzzleAutoplay() override;
  PuzzleAutoplay(const PuzzleAutoplay&) = delete;
  PuzzleAutoplay& operator=(const PuzzleAutoplay&) = delete;

  void PreUpdate() override;
  void OnScreenLoaded(const std::string& screen) override;

  int Completed() const { return completed_; }
  bool Finished() const { return finished_; }
  // It stopped without solving its puzzles (no playable puzzle, a piece that never came).
  bool Failed() const { return failed_; }
  // Why it could not play, when it failed.
  const std::string& Why() const { return why_; }
  const std::vector<std::filesystem::path>& Screenshots() const { return shots_; }
  // Quit the app after the last puzzle (off for benchmarks that keep going).
  void SetQuitWhenDone(bool on) { quitWhenDone_ = on; }
  // Figures added to each completion's log line (frame intervals, memory).
  void SetReport(std::function<std::string()> report) { report_ = std::move(report); }

 private:
  enum class Phase { Idle, Dragging, Pausing };
  void Subscribe();
  void Unsubscribe();
  void OnCompleted();
  bool StartDrag(IRVScene& scene);
  void Fail(const std::string& why);
  void Move(glm::vec2 screen);

  engine::Engine& engine_;
  int puzzles_;
  std::filesystem::path dir_;
  int completed_ = 0;
  bool finished_ = false;
  bool failed_ = false;
  std::string why_;
  bool catalogueChecked_ = false;
  bool quitWhenDone_ = true;
  bool subscribed_ = false;
  Phase phase_ = Phase::Idle;
  double phaseStart_ = 0.0;
  double screenStart_ = 0.0;
  glm::vec2 from_{0.0f}, to_{0.0f};
  IRVDynamic* piece_ = nullptr;
  bool wrongNext_ = false;
  std::vector<double> pendingShots_;
  double quitAt_ = -1.0;
  std::vector<std::filesystem::path> shots_;
  std::function<std::string()> report_;
};
