// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "content/IRSceneContainer.h"

namespace engine {
class Object;
}

class IRVSprite;
class IRVDynamic;

// The live form of one puzzle: its sprites under one root object, built out
// of sight and shown later; decides after every drop whether the puzzle goes
// on or is complete, records the status and tells the hub (Clicker).
class IRVScene {
 public:
  static constexpr const char* ROOT_TEMPLATE = "GameObjectSceneRoot";
  // Where a scene waits until it is shown.
  static constexpr glm::vec3 OUT_OF_SIGHT{1000.0f, 0.0f, 0.0f};

  explicit IRVScene(const IRScene* irScene);
  ~IRVScene();
  IRVScene(const IRVScene&) = delete;
  IRVScene& operator=(const IRVScene&) = delete;

  void Show();
  void OnIRVDynamicDropped(IRVDynamic* irvdDynamic, bool bInPlace);
  void Freeze();
  // The screen changed size: every sprite follows.
  void FollowScreenSize();
  void Cleanup();
  void PlayPuzzleFinishedSmilikAnimation();

  // Whether every sprite's picture has arrived (or failed).
  bool AllPicturesSettled() const;
  size_t PicturesShown() const;

  const IRScene* m_irScene = nullptr;
  std::vector<std::unique_ptr<IRVSprite>> lsIrvsprites;
  engine::Object* m_rootObject = nullptr;
  glm::vec3 m_v3storedPosition{0.0f};
  // Seconds from the first frame this scene counts as played (statistics).
  double m_dStartTime = 0.0;
  int m_nWrongDrops = 0;
};
