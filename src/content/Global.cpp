// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/Global.h"

#include "content/ScreenNames.h"
#include "content/ThemeTable.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/World.h"

namespace {
// Tracks which theme and puzzle the child is at, over scenes picked from a catalogue that is read
// on first demand. EnterBundle drives the usual path: SetBundle filters the catalogue into the
// scene list, SetCurrentSceneIndex restores the stored position, and assignNextSceneToPrepare
// works out what follows. The moveto methods then step through that list. The list holds pointers
// into the catalogue container, so it is only good while that container lives. The state is static
// and unlocked, and starting up needs an existing engine because folders, settings and logging
// come from it.
int SceneCount() { return static_cast<int>(Global::m_arrIrScenesInTheBundle.size()); }
}  // namespace

// The flag goes up before any work because Init() calls back into this method; set later, the two
// would call each other without end.
void Global::EnsureStarted() {
  if (started_) return;
  started_ = true;
  auto& engine = engine::Engine::Get();
  fileNameSatistics = engine.platform().ProfileDir().string() + "/statistics.csv";
  // The sound is the family's choice, not one player's.
  engine.AddFamilyKeys({SOUND_ON_KEY});
  // Without a stored value bSoundOn keeps what it already holds, so the fallback 1 is not what
  // decides a first run.
  if (engine.familySettings().HasKey(SOUND_ON_KEY)) bSoundOn = engine.familySettings().GetInt(SOUND_ON_KEY, 1) != 0;

  // The parent's choice holds across runs; anything else keeps the start value.
  auto& settings = engine.settings();
  if (settings.HasKey(NUM_PUZZLES_IN_SESSION_KEY)) {
    const int stored = settings.GetInt(NUM_PUZZLES_IN_SESSION_KEY, 0);
    // Only a listed length is accepted: a stored 10 is taken, while a stored 12 matches nothing
    // and leaves the current number.
    for (int n : SESSION_LENGTHS) {
      if (n == stored) numPuzzlesInSession = n;
    }
  }
  Init();
}

// The flag is set before reading, so a missing or broken catalogue is logged once and not tried
// again until ResetClassState().
void Global::ReadCatalogue() {
  EnsureStarted();
  if (catalogueRead_) return;
  catalogueRead_ = true;
  auto& engine = engine::Engine::Get();
  m_irSceneContainer.reset();
  if (auto text = engine.resources().ReadText("scenes")) {
    try {
      m_irSceneContainer = IRSceneContainer::LoadFromText(*text);
    } catch (const IRSceneError& e) {
      engine.log().Error(std::string("Global: the scene catalogue cannot be read, no puzzles: ") + e.what());
    }
  } else {
    engine.log().Error("Global: the scene catalogue \"scenes\" is missing, no puzzles");
  }
  // After a failed read the global scales stay as they were.
  if (m_irSceneContainer) {
    ScXGlobal = m_irSceneContainer->ScXGlobal;
    ScYGlobal = m_irSceneContainer->ScYGlobal;
  }
}

// Compares whole strings, so SCENESTATUS_INPROGRESS, an empty status or different letter case all
// count as not completed.
bool Global::IsCompletedStatus(const std::string& status) {
  for (const std::string* s : {&SCENESTATUS_SOLVED, &SCENESTATUS_5STARS, &SCENESTATUS_4STARS, &SCENESTATUS_3STARS,
                               &SCENESTATUS_2STARS, &SCENESTATUS_1STARS}) {
    if (status == *s) return true;
  }
  return false;
}

void Global::ResetClassState() {
  m_nCurrentSceneIndex = 0;
  m_nCurrentBundleIndex = 0;
  m_nNextSceneIndex = 1;
  bNextSceneIsDefined = false;
  // Emptied before the container is reset below, since its pointers lead into that container.
  m_arrIrScenesInTheBundle.clear();
  m_arrBundles.clear();
  bSoundOn = true;
  bWasLoaded = false;
  calculatorActionType = 0;
  bPlaytimePreview = false;
  calculatorWrongInARow = 0;
  calculatorRefusedUntil = -1.0;
  calculatorStateRead = false;
  smilikPuzzleFinishedTypeCounter = 1;
  ScXGlobal = 1.0f;
  ScYGlobal = 1.0f;
  // Must go back together with the emptied m_arrBundles; otherwise Init() would return early and
  // leave the bundles missing.
  gbWasInitialized = false;
  gbBeingInitialized = false;
  numPuzzlesInSession = 20;
  puzzleNumInThisSession = 0;
  fileNameSatistics.clear();
  m_irSceneContainer.reset();
  catalogueRead_ = false;
  started_ = false;
}

void Global::SetSoundOn(bool on) {
  EnsureStarted();
  // Screens call this with the current value to line up their buttons; only a
  // change is a choice, so a --mute start leaves the remembered one alone.
  if (on == bSoundOn) return;
  bSoundOn = on;
  // Switching on has to ask for the device, because a start with the sound off told the audio not
  // to open one.
  if (on) engine::Engine::Get().audio().SetDeviceWanted(true);
  auto& settings = engine::Engine::Get().familySettings();
  settings.SetInt(SOUND_ON_KEY, on ? 1 : 0);
  settings.Save();
}

void Global::Init() {
  EnsureStarted();
  // A second pass would append every theme to m_arrBundles again.
  if (gbBeingInitialized || gbWasInitialized) return;
  gbBeingInitialized = true;
  for (const ThemeInfo& t : ThemeTable::All()) m_arrBundles.emplace_back(t.bundle);
  gbBeingInitialized = false;
  gbWasInitialized = true;
}

// Keeps catalogue order; "*" takes every scene, and an unknown name or an unread catalogue leaves
// the list empty.
void Global::SetBundle(const std::string& sBundle) {
  ReadCatalogue();
  m_arrIrScenesInTheBundle.clear();
  if (m_irSceneContainer && m_irSceneContainer->maIRScenes) {
    for (IRScene& scene : *m_irSceneContainer->maIRScenes) {
      if (sBundle == "*" || scene.Bundle == sBundle) m_arrIrScenesInTheBundle.push_back(&scene);
    }
  }
  m_nCurrentSceneIndex = 0;
}

// Expects the list and m_nCurrentBundleIndex to be set already, as they give the limit and the
// key. For bundle 2 with 5 scenes it reads "LastPuzzleSolvedInTheme2": a stored 4 is kept, a
// stored 5 becomes 0.
void Global::SetCurrentSceneIndex() {
  EnsureStarted();
  const std::string key = "LastPuzzleSolvedInTheme" + std::to_string(m_nCurrentBundleIndex);
  m_nCurrentSceneIndex = engine::Engine::Get().settings().GetInt(key, 0);
  // Past the end means the theme was played through: it starts again. A
  // damaged negative position would leave the child with no puzzle at all.
  if (m_nCurrentSceneIndex < 0 || m_nCurrentSceneIndex >= SceneCount()) m_nCurrentSceneIndex = 0;
  assignNextSceneToPrepare();
}

// The scene stays owned by the catalogue; callers must not delete it and must expect nullptr for
// an index outside the list.
IRScene* Global::GetIRSceneByIndex(int i) {
  EnsureStarted();
  if (i < 0 || i >= SceneCount()) return nullptr;
  return m_arrIrScenesInTheBundle[static_cast<size_t>(i)];
}

// With 3 scenes, current 1 gives next 2 and true; current 2 gives next 3 and false, so check the
// flag before using the index.
void Global::assignNextSceneToPrepare() {
  EnsureStarted();
  m_nNextSceneIndex = m_nCurrentSceneIndex + 1;
  bNextSceneIsDefined = m_nNextSceneIndex < SceneCount();
  engine::Engine::Get().log().Info(std::string("bNextSceneIsDefined=") + (bNextSceneIsDefined ? "True" : "False") +
                                   "; m_nCurrentSceneIndex=" + std::to_string(m_nCurrentSceneIndex) +
                                   ";  m_nNextSceneIndex=" + std::to_string(m_nNextSceneIndex) +
                                   "; m_arrIrScenesInTheBundle.Count=" + std::to_string(SceneCount()));
}

void Global::movetoNextScene() {
  EnsureStarted();
  m_nCurrentSceneIndex += 1;
  if (m_nCurrentSceneIndex < SceneCount()) {
    assignNextSceneToPrepare();
  } else {
    // The index now equals the scene count, for which GetIRSceneByIndex() returns nullptr.
    engine::Engine::Get().world().LoadScreen(screen_names::kHome);
  }
}

void Global::movetoPrevScene() {
  EnsureStarted();
  m_nCurrentSceneIndex -= 1;
  // Wraps round to the end: with 3 scenes, going back from 0 gives 2.
  if (m_nCurrentSceneIndex < 0) m_nCurrentSceneIndex = SceneCount() - 1;
}

// More than a question: on the last scene it also stores a mark for the following bundle.
// Finishing bundle 0 saves "nBundleIndex1" as 1.
bool Global::isThisTheVerylastScene(int nBundleIndex, int nSceneIndex) {
  EnsureStarted();
  if (SceneCount() != nSceneIndex + 1) return false;
  auto& settings = engine::Engine::Get().settings();
  settings.SetInt("nBundleIndex" + std::to_string(nBundleIndex + 1), 1);
  settings.Save();
  return true;
}

const IRSceneContainer* Global::SceneContainer() {
  ReadCatalogue();
  // The pointer holds until ResetClassState() drops the container.
  return m_irSceneContainer ? &*m_irSceneContainer : nullptr;
}

bool Global::EnterBundle(int bundleIndex) {
  const auto themes = ThemeTable::All();
  if (bundleIndex < 0 || bundleIndex >= static_cast<int>(themes.size())) return false;
  // The order matters: the list must be filled before the stored position is checked against its
  // size, and the bundle index set before it becomes part of the settings key. A refused index has
  // changed nothing by this point.
  SetBundle(themes[static_cast<size_t>(bundleIndex)].bundle);
  m_nCurrentBundleIndex = bundleIndex;
  SetCurrentSceneIndex();
  return true;
}
