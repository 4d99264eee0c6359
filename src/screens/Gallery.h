// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Texture.h"
#include "screens/Swipe.h"

namespace engine {
class Object;
}
struct IRScene;

// The screen "Gallery": the puzzles of the current theme as numbered
// thumbnails with a status icon, twelve a page on ten pages. Page buttons,
// arrows and a horizontal swipe turn the pages; a thumbnail starts its puzzle.
class Gallery : public engine::Component {
 public:
  static constexpr int kThumbnailsPerPage = 12;
  static constexpr int kPages = 10;
  static constexpr float kSwipeMinPixels = 100.0f;

  Gallery();

  void Awake() override;
  void Start() override;
  void Update() override;
  // Moves only with input or with what others change.
  double IdleFor() const override { return engine::kIdleForever; }

  // Slot k = 1 … 12 of the page shown.
  void OnButton(int k);
  void OnButtonGallery(int page);  // 1 … 10
  void OnButtonScrollLeft();
  void OnButtonScrollRight();
  void ButtonClickedHome();
  void OnButtonSoundOff();
  void OnButtonSoundOn();
  void ShowCalculator();

  void Populate(int galleryNumber);
  void AddSceneThumbnail(int panelNum, int puzzleNum, engine::TexturePtr sprite, const std::string& puzzleStatus);
  void SetAllGalleryButtons();
  // Pages that hold puzzles of the theme (1 … kPages; 1 for an empty theme).
  int PageCount() const;
  void UpdateAgeIndicator();
  void ButtonClickedThumbnail(int puzzleNum);

  void PuzzleStatusSolved(engine::Object* thumbnail);
  void PuzzleStatusSolved1Stars(engine::Object* thumbnail);
  void PuzzleStatusSolved2Stars(engine::Object* thumbnail);
  void PuzzleStatusSolved3Stars(engine::Object* thumbnail);
  void PuzzleStatusSolved4Stars(engine::Object* thumbnail);
  void PuzzleStatusSolved5Stars(engine::Object* thumbnail);
  void PuzzleStatusInProgress(engine::Object* thumbnail);
  void PuzzleStatusUnlocked(engine::Object* thumbnail);

  void AgeIndicatorAge2(engine::Object* panel);
  void AgeIndicatorAge3(engine::Object* panel);
  void AgeIndicatorAge3p5(engine::Object* panel);
  void AgeIndicatorAge4(engine::Object* panel);
  void AgeIndicatorAge4p5(engine::Object* panel);
  void AgeIndicatorAge5(engine::Object* panel);
  void AgeIndicatorAge5p5(engine::Object* panel);
  void AgeIndicatorAge6(engine::Object* panel);

  void EnableCanvas(const std::string& s, bool b);
  void EnableImage(engine::Object* o, const std::string& s, bool b);

  // The seven status images of a thumbnail, in the order of the status table.
  static const std::vector<std::string>& StatusImageNames();
  // The age image for a bundle text (none: no bundle).
  static std::string AgeImageFor(const std::string* bundle);

  // The same list object Global::SetBundle refills.
  std::vector<IRScene*>& arrIrScenesInTheBundle;
  int currentGalleryNumber = 1;

 private:
  std::optional<glm::vec2> pageRow_;  // page buttons' pitch and width, from the layout
  void ShowOnlyStatusImage(engine::Object* thumbnail, const std::string& name);
  void ShowOnlyAgeImage(engine::Object* panel, const std::string& name);
  void TurnPage();
  void MarkCurrentPage();
  bool ReleaseEndsASwipe() const;

  SwipeTracker swipe_;
};
