// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/Component.h"

// The session control of a Playtime screen: after a first stretch it counts,
// every few seconds, what is still being spawned and what is still in view,
// and ends the screen when all is quiet; a slower safety check ends it too
// once the child has stopped bursting and few objects are left.
class CSPlayTimeGlobals : public engine::Component {
 public:
  static constexpr float kFirstCountDelay = 40.0f;
  static constexpr float kCountDelay = 3.0f;
  static constexpr float kNextCountDelay = 2.0f;
  static constexpr float kFoolproofDelay = 60.0f;
  static constexpr float kFoolproofRepeat = 15.0f;
  static constexpr float kExitAfterQuiet = 3.0f;
  static constexpr float kExitAfterFoolproof = 0.5f;
  static constexpr int kMaxPercentNotBurst = 40;
  // Once every wave is out and nothing is left in view, the end comes this soon.
  static constexpr float kExitWhenEmpty = 2.0f;
  // A Playtime not reached through the start transition shows its swipe hint this long.
  static constexpr float kSwipeTipSeconds = 4.0f;

  // Burstable objects spawned since the app started (never reset).
  static inline int nTotalSrawned = 0;
  // Forgets the class-wide state, as at a process start.
  static void ResetClassState() { nTotalSrawned = 0; }

  void Awake() override;
  void Start() override;
  void Update() override;

  void InvokeCounter();
  void CountBurstableObjects();
  void FoolproofExit();
  void InvokeExit();
  // Ends the Playtime towards `next`, or back to the parents' corner after a preview.
  static void Leave(engine::World& world, const char* next);
  void HideSwipeTip();

  int nBustableObjects1 = 0;
  int nBustableObjects2 = 1;
  int nNewOjectsInLast3Sec = 0;
  int numObjectsBurstableVisible = 0;
  int numObjectsBurstableVisibleOLD = 0;
  int numObjectsBurstedInLastCycle = 0;
  bool bEvokedFoolproofExit = false;

 private:
  void StopMusicWhenSilent();
  bool NothingLeftToBurst() const;
  bool emptyExitScheduled_ = false;
  bool warnedNoMusic_ = false;
};
