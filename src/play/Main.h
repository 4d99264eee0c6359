// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/DesignSpace.h"
#include "engine/Routine.h"

namespace engine {
class Camera;
class Object;
}  // namespace engine

struct IRScene;
class IRVScene;
class PuzzleMenu;
class PuzzleVeil;
class Smilik;
class StarBar;

// The puzzle screen's controller: the flow from puzzle to puzzle. The star
// bar, the veil and the menu are components of their own beside it
// (StarBar, PuzzleVeil, PuzzleMenu); its operations of the same names are
// thin calls of them, as its design-space names are of engine::DesignSpace.
class Main : public engine::Component {
 public:
  static constexpr float g_fDesignWidth = engine::DesignSpace::kWidth;
  static constexpr float g_fDesignHeight = engine::DesignSpace::kHeight;
  static constexpr float CAMERA_Z = 10.0f;
  // Device pixels per design pixel; 0 until first computed. The puzzle is
  // fitted whole into the screen with its shape kept, so the two are equal.
  static float g_fScaleX;
  static float g_fScaleY;

  // Sets the scale factors from the current screen size.
  static void ComputeScale();
  // A design-pixel point to the world, through the main camera, CAMERA_Z in
  // front of it, at the current screen size (not the cached scale): the
  // design space fitted into the screen and centred.
  static glm::vec3 GetWorldPosFromVirtualScreenXY(float x, float y);
  // World units per design pixel on that plane, the same across and down.
  static float DesignPixelInWorld();
  // How much larger than fitted the backdrop is drawn to cover the whole screen.
  static float BackdropCover();
  // The fitted puzzle's size against one that fills the screen's height
  // (1 at 4:3 and wider): what world sizes made for 4:3 are scaled by.
  static float FitShrink();
  // Width and height of the world area an orthographic camera shows; (0, 0)
  // and a logged error for any other camera.
  static glm::vec2 CameraExtents(const engine::Camera* camera);

  // ---- The puzzle screen ("Puzzles") ----
  // The sums are of constants, so they are set before any code runs: clang
  // initialises inline variables from other variables in no fixed order, and
  // read pauseBeforeNextScene as 0 for pauseBeforeDimForTransition.
  static constexpr float kPauseToFly = 0.3f;
  static constexpr float kStarBounce = 1.0f;
  static inline float pauseToFlyLastObjectInPlace = kPauseToFly;
  static inline float pauseBeforeNextScene = kPauseToFly + 0.1f;
  static inline float starBounceDur = kStarBounce;
  static inline float pauseBeforeDimForTransition = kPauseToFly + 0.1f + kStarBounce;
  static inline float transitionDur = 6.0f;
  // m_irvsceneNext2Show holds the next puzzle's scene; app-wide, survives the screen.
  static inline bool bNextSceneWasPrepared = false;
  // Forgets the class-wide state, as at a process start.
  static void ResetClassState();

  Main();
  ~Main() override;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  // Update only watches the screen size, which changes with a window event,
  // and every event brings a step: no frames are needed for it.
  double IdleFor() const override { return engine::kIdleForever; }
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  // The window changed size: scales, the scene on screen, the one built
  // ahead and the mascot follow at once.
  void FollowScreenSize();

  void loadIRSceneByIndex(int i);
  void loadIRScene(const IRScene* irScene);
  void makeNextVisualScene();
  void OnSceneCompletedDelegateCalled(IRVScene* irvScene);
  engine::Routine DelayedLoadNextScene();
  void OnStatusDelegateCalled(const std::string& status);
  void PlaySmilik();
  void LoadPlayTime();

  void OnButtonHomeInvisible();
  void HideCanvasMenuPanel();
  void OnSliderOpenMenuPanel(float value);
  void OnButtonMenuPanel_Back();
  void OnButtonMenuPanel_Home();
  void OnButtonSoundOff();
  void OnButtonSoundOn();
  void EnableCanvas(const std::string& s, bool b);
  void EnableImage(engine::Object* o, const std::string& s, bool b);

  // Star bar, veil and transitions.
  void ResetProgressBar();
  void SetEarnedStarsOnProgressBar();
  void AddOneStarToProgressBar();
  void SetGOInBetweenScenesDimmingAlpha(float fAlpha);
  void DimForTransitionBetweenPuzzles();
  void UnDimAfterTransitionBetweenPuzzles();
  void LoadTransitionFromResources();
  // The transition template LoadTransitionFromResources makes next.
  std::string NextTransition();
  // The template for a stored "transitionTypeCounter" (nullopt: missing) and the value to write.
  static std::pair<std::string, int> TransitionForCounter(std::optional<int> stored);

  // Whether the sequence after a completion is under way.
  bool IsRunningSequence() const { return RoutineCount() > 0; }

  // Flushes the preference store, the statistics and the settings (quit, background).
  static void FlushStores();

  std::unique_ptr<IRVScene> m_irvsceneCurrent;
  std::unique_ptr<IRVScene> m_irvsceneNext2Show;
  std::unique_ptr<Smilik> m_smilik;
  engine::AudioClipPtr audioClipFanfare;
  bool bEndOfSession = false;
  std::string sSmilikStatus;
  bool bSmilikStatusFinished = false;

  engine::Object* m_psSceneTransition = nullptr;
  // The parts beside it on its object (null where a layout leaves one out).
  StarBar* starBar = nullptr;
  PuzzleVeil* veil = nullptr;
  PuzzleMenu* menu = nullptr;

 private:
  void RemoveTransition();
  glm::vec2 screenSize_{0.0f};
  std::string fanfarePath_;
  std::string mascotPrefab_;  // empty: the mascot's own
};
