// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "content/IRSceneContainer.h"

// One themed bundle of scenes.
class Bundle {
 public:
  explicit Bundle(std::string sID) : m_sID(std::move(sID)) {}
  std::string m_sID;
};

// The process-wide navigation state: the scene catalogue, the themes' bundles, the
// scenes of the bundle being played and where in it the child is, plus a few
// app-wide switches the screens share. The fields hold their start values from
// process start; the catalogue is read by EnsureStarted(), which every
// operation calls and the app calls once its engine exists.
class Global {
 public:
  static inline const std::string TYPE_BACKGROUND = "background";
  static inline const std::string TYPE_STATIC = "static";
  static inline const std::string TYPE_DYNAMIC = "dynamic";

  static inline const std::string SCENESTATUS_INPROGRESS = "Scene Started";
  static inline const std::string SCENESTATUS_SOLVED = "Scene Completed";
  static inline const std::string SCENESTATUS_5STARS = "Scene 5stars";
  static inline const std::string SCENESTATUS_4STARS = "Scene 4stars";
  static inline const std::string SCENESTATUS_3STARS = "Scene 3stars";
  static inline const std::string SCENESTATUS_2STARS = "Scene 2stars";
  static inline const std::string SCENESTATUS_1STARS = "Scene 1stars";
  // Whether a stored status says the scene was completed (plain or with a grade).
  static bool IsCompletedStatus(const std::string& status);

  // The session lengths a parent can choose; the one kept under this key is
  // read back at start.
  static constexpr std::array<int, 5> SESSION_LENGTHS{5, 7, 10, 15, 20};
  static constexpr const char* NUM_PUZZLES_IN_SESSION_KEY = "NumPuzzlesInSession";

  static inline int m_nCurrentSceneIndex = 0;
  static inline int m_nCurrentBundleIndex = 0;
  static inline int m_nNextSceneIndex = 1;
  static inline bool bNextSceneIsDefined = false;
  // Points into the catalogue. The gallery keeps a reference to this very
  // list, so it is cleared and refilled, never replaced.
  static inline std::vector<IRScene*> m_arrIrScenesInTheBundle;
  static inline std::vector<Bundle> m_arrBundles;
  static inline bool bSoundOn = true;
  static inline bool bWasLoaded = false;
  static inline int calculatorActionType = 0;
  // A Playtime shown to a grown-up from the parents' corner goes back there.
  static inline bool bPlaytimePreview = false;
  // The gate's wrong answers in a row and the game time until which it refuses
  // answers; kept here so that another screen's gate refuses as well.
  static inline int calculatorWrongInARow = 0;
  static inline double calculatorRefusedUntil = -1.0;
  // Both are kept in "gate.json" across runs; read once a run.
  static inline bool calculatorStateRead = false;
  static inline int smilikPuzzleFinishedTypeCounter = 1;
  static inline float ScXGlobal = 1.0f;
  static inline float ScYGlobal = 1.0f;
  static inline bool gbWasInitialized = false;
  static inline bool gbBeingInitialized = false;
  static inline int numPuzzlesInSession = 20;
  static inline int puzzleNumInThisSession = 0;
  static inline std::string fileNameSatistics;

  // Reads the remembered choices and registers the bundles, once. The
  // catalogue (resource "scenes") is read when a theme or the whole of it is
  // first asked for, not before the first frame; a missing or unreadable one
  // is logged and leaves no scenes.
  static void EnsureStarted();
  // Back to the start values with nothing read (tests, a new engine).
  static void ResetClassState();

  // Platform settings key: 0 once a child or parent switched the sound off.
  static inline const std::string SOUND_ON_KEY = "SoundOn";
  // Sets bSoundOn; a change is remembered for later starts.
  static void SetSoundOn(bool on);

  static void Init();
  static void SetBundle(const std::string& sBundle);
  static void SetCurrentSceneIndex();
  static IRScene* GetIRSceneByIndex(int i);
  static void assignNextSceneToPrepare();
  static void movetoNextScene();
  static void movetoPrevScene();
  static bool isThisTheVerylastScene(int nBundleIndex, int nSceneIndex);
  // Theme `bundleIndex` of the theme table at its resume point, as its home
  // button sets it (without loading a screen); false for no such theme.
  static bool EnterBundle(int bundleIndex);

  // The whole catalogue; nullptr when it could not be read.
  static const IRSceneContainer* SceneContainer();

 private:
  static void ReadCatalogue();
  static inline bool started_ = false;
  static inline bool catalogueRead_ = false;
  static inline std::optional<IRSceneContainer> m_irSceneContainer;
};
