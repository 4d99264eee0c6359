// SPDX-License-Identifier: GPL-3.0-or-later
// The puzzle screen controller: the scene on screen, the one built ahead,
// the sequence after a completion, the mascot hand-over and the small menu.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "content/ScreenNames.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/ParticleSystem.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/TextureLoader.h"
#include "engine/World.h"
#include "mascot/Smilik.h"
#include "play/Clicker.h"
#include "play/IRVScene.h"
#include "play/Main.h"
#include "play/PlayLimitClock.h"
#include "play/PuzzleMenu.h"
#include "play/PuzzleVeil.h"
#include "play/StarBar.h"
#include "store/Family.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/PlayerHash.h"
#include "store/Statistics.h"
#include "store/TimeFunctions.h"

namespace {
const char* const kLogNullScene = "!!!loadIRScene(IRScene irScene), irscene == null";
const char* const kLogMadeFirst =
    "the displayed visual scene was just made, it was not prepared since this is the 1st secene or "
    "we have broken the order of scenes-->expect delay of 1.5 sec on iPad 2, 0.5 sec on iPad air "
    "and no delay on Androids";
const char* const kLogPrepared = "the displayed visual scene was previously prepared";
const char* const kLogMade =
    "the displayed visual scene was just made, it was not prepared-->expect delay of 1.5 sec on "
    "iPad 2, 0.5 sec on iPad air and no delay on Androids";
const char* const kLogDestroyed = "The scene is being destroyed";
const char* const kHubMethodCompleted = "OnSceneCompletedDelegateCalled";
const char* const kHubMethodStatus = "OnStatusDelegateCalled";

// The fanfare of a puzzle-to-puzzle transition sounds from a fixed point.
constexpr glm::vec3 kNextPuzzleFanfarePoint{5.0f, 1.0f, 2.0f};

engine::Engine* g_hookedEngine = nullptr;

glm::vec3 MainCameraPosition() {
  const engine::Camera* cam = engine::Camera::Main();
  return cam ? cam->object().Position() : glm::vec3(0.0f);
}

// Removes a scene's pictures and objects at once and lets the engine free
// what nobody holds any more.
void DisposeScene(IRVScene& scene) {
  scene.Cleanup();
  auto& eng = engine::Engine::Get();
  if (eng.world().IsAlive(scene.m_rootObject)) eng.world().Destroy(scene.m_rootObject);
  scene.m_rootObject = nullptr;
  if (auto* loader = eng.textures()) loader->UnloadUnused();
  eng.platform().CollectGarbage();
}

std::string CsvField(std::string s) {
  for (char& c : s) {
    if (c == ',' || c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

// The weekly counters' clock, so a test can choose the day of a record.
std::string LocalDateTime() {
  std::tm tm = TimeFunctions::Now();
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}
}  // namespace

Main::Main() = default;
Main::~Main() = default;

void Main::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  fanfarePath_ = settings.value("audioClipFanfare", fanfarePath_);
  mascotPrefab_ = settings.value("mascot", mascotPrefab_);
}

void Main::Awake() {
  Register("AddOneStarToProgressBar", [this] { AddOneStarToProgressBar(); });
  Register("PlaySmilik", [this] { PlaySmilik(); });
  Register("makeNextVisualScene", [this] { makeNextVisualScene(); });
  // The menu's controls call the menu itself; it tells the mascot when it covers it.
  starBar = object().GetComponent<StarBar>();
  veil = object().GetComponent<PuzzleVeil>();
  menu = object().GetComponent<PuzzleMenu>();
  if (menu) {
    menu->onShown = [this](bool shown) {
      if (m_smilik) m_smilik->bSmilikEnabled = !shown;
    };
  }

  auto& audio = engine().audio();
  if (!fanfarePath_.empty()) audioClipFanfare = audio.Load(fanfarePath_);

  if (g_hookedEngine != &engine()) {
    engine().AddShutdownHook(&Main::FlushStores);
    g_hookedEngine = &engine();
  }

  // The session length kept from an earlier run lays out the bar.
  Global::EnsureStarted();
  // Veil and star bar, before the screen starts.
  if (veil) veil->Prepare();
  ResetProgressBar();
  SetEarnedStarsOnProgressBar();
}

void Main::Start() {
  Global::EnsureStarted();  // the remembered sound choice
  PlayLimitClock::Ensure(world());
  // The day's play is used up: no new puzzle, straight to the night screen.
  if (Family::LimitReached()) {
    world().LoadScreen(PlayLimitClock::kSleepScreen);
    return;
  }
  if (Global::bSoundOn) {
    OnButtonSoundOff();
  } else {
    OnButtonSoundOn();
  }
  ComputeScale();
  if (const engine::Camera* cam = engine::Camera::Main()) screenSize_ = cam->ScreenSize();
  m_smilik = std::make_unique<Smilik>();
  m_smilik->Init(180, 180, mascotPrefab_.empty() ? Smilik::kPrefab : mascotPrefab_);
  if (!Global::GetIRSceneByIndex(Global::m_nCurrentSceneIndex)) {
    // A theme played to its end (a Playtime after its last puzzle comes back
    // here) or none chosen: the home screen follows, not an empty screen.
    engine().log().Info("Puzzles: no puzzle at " + std::to_string(Global::m_nCurrentSceneIndex) + ", going home");
    world().LoadScreen(screen_names::kHome);
    return;
  }
  loadIRSceneByIndex(Global::m_nCurrentSceneIndex);
  auto& hub = Clicker::Instance();
  hub.onCall.Add(this, kHubMethodCompleted, [this](IRVScene* s) { OnSceneCompletedDelegateCalled(s); });
  hub.onStatus.Add(this, kHubMethodStatus, [this](const std::string& s) { OnStatusDelegateCalled(s); });
}

void Main::Update() {
  if (const engine::Camera* cam = engine::Camera::Main(); cam && cam->ScreenSize() != screenSize_) {
    FollowScreenSize();
  }
}

void Main::FollowScreenSize() {
  const engine::Camera* cam = engine::Camera::Main();
  if (!cam) return;
  screenSize_ = cam->ScreenSize();
  ComputeScale();
  if (m_irvsceneCurrent) m_irvsceneCurrent->FollowScreenSize();
  if (m_irvsceneNext2Show) m_irvsceneNext2Show->FollowScreenSize();
  if (m_smilik && m_irvsceneCurrent && m_irvsceneCurrent->m_irScene) {
    m_smilik->MoveTo(m_irvsceneCurrent->m_irScene->SmX, m_irvsceneCurrent->m_irScene->SmY);
  }
}

void Main::OnDestroy() {
  auto& hub = Clicker::Instance();
  hub.onCall.Remove(this, kHubMethodCompleted);
  hub.onStatus.Remove(this, kHubMethodStatus);
  engine().log().Info(kLogDestroyed);
  // A theme's or a session's last completion leaves this screen without a
  // scene cleanup; its status must not wait for one.
  PlayerHash::FlushInBackground();
  Statistics::FlushToLocalFile();
  m_irvsceneNext2Show.reset();
  m_irvsceneCurrent.reset();
  m_smilik.reset();
}

void Main::OnApplicationPause(bool paused) {
  if (paused) FlushStores();
}

void Main::FlushStores() {
  PlayerHash::Flush();
  Statistics::FlushToLocalFile();
  if (engine::Engine::Exists()) engine::Engine::Get().settings().SaveIfDirty();
}

void Main::loadIRSceneByIndex(int i) { loadIRScene(Global::GetIRSceneByIndex(i)); }

void Main::loadIRScene(const IRScene* irScene) {
  auto& log = engine().log();
  if (!irScene) {
    log.Error(kLogNullScene);
    return;
  }
  auto scene = std::make_unique<IRVScene>(irScene);
  if (m_irvsceneCurrent) DisposeScene(*m_irvsceneCurrent);
  m_irvsceneCurrent = std::move(scene);
  if (m_smilik) m_smilik->MoveTo(irScene->SmX, irScene->SmY);
  m_irvsceneCurrent->Show();
  log.Info(kLogMadeFirst);
  if (Global::bNextSceneIsDefined) {
    Invoke("makeNextVisualScene", 0.1f);
  } else {
    bNextSceneWasPrepared = false;
  }
}

void Main::makeNextVisualScene() {
  // One scene waits at a time; an earlier one would only hold its pictures.
  if (m_irvsceneNext2Show) DisposeScene(*m_irvsceneNext2Show);
  m_irvsceneNext2Show.reset();
  const IRScene* next = Global::GetIRSceneByIndex(Global::m_nNextSceneIndex);
  if (!next) {
    engine().log().Warning("makeNextVisualScene: no scene at " + std::to_string(Global::m_nNextSceneIndex));
    bNextSceneWasPrepared = false;
    return;
  }
  m_irvsceneNext2Show = std::make_unique<IRVScene>(next);
  bNextSceneWasPrepared = true;
}

void Main::OnSceneCompletedDelegateCalled(IRVScene* irvScene) {
  bSmilikStatusFinished = true;
  Global::puzzleNumInThisSession += 1;
  if (Global::puzzleNumInThisSession < Global::numPuzzlesInSession) {
    bEndOfSession = false;
  } else {
    bEndOfSession = true;
    Global::puzzleNumInThisSession = 0;
  }
  Invoke("AddOneStarToProgressBar", pauseToFlyLastObjectInPlace);

  IncrementPuzzleCounter::IncrementTodayPuzzleCount(1);
  if (irvScene && irvScene->m_irScene) {
    const IRScene& d = *irvScene->m_irScene;
    const double seconds = engine().clock().TimeExact() - irvScene->m_dStartTime;
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.1f", seconds);
    Statistics::AddStatisticsTail(LocalDateTime() + "," + CsvField(d.Bundle.value_or("")) + "," +
                                  CsvField(d.Name.value_or("")) + "," + secs + "," +
                                  std::to_string(irvScene->m_nWrongDrops));
  }
  StartRoutine(DelayedLoadNextScene());
}

engine::Routine Main::DelayedLoadNextScene() {
  auto& eng = engine();
  bool leaving = false;
  if (Global::isThisTheVerylastScene(Global::m_nCurrentBundleIndex, Global::m_nCurrentSceneIndex)) {
    leaving = true;
    // Past the end: the next visit starts the theme again, and a Playtime
    // that follows goes home as the theme's end does.
    Global::m_nCurrentSceneIndex = static_cast<int>(Global::m_arrIrScenesInTheBundle.size());
  } else {
    Global::movetoNextScene();
    leaving = bEndOfSession;
  }
  // The completion is on disk before anything else can happen: a child who
  // goes home now, or a process that ends, neither replays nor loses it.
  eng.settings().SetInt("LastPuzzleSolvedInTheme" + std::to_string(Global::m_nCurrentBundleIndex),
                        Global::m_nCurrentSceneIndex);
  // The flush to disk is the writer thread's, so this frame does not wait for
  // it; a clean quit waits for the writer.
  eng.settings().SaveInBackground();
  PlayerHash::FlushInBackground();
  Statistics::FlushToLocalFile();
  // What comes next decodes while the child watches the piece go in: the
  // transition's pictures, and the screen after the puzzles when they end.
  eng.world().PrefetchTemplate(NextTransition());
  if (leaving) eng.world().PrefetchScreen(bEndOfSession ? screen_names::kStartPlaytime : screen_names::kHome);
  co_await engine::Seconds{pauseBeforeDimForTransition};

  DimForTransitionBetweenPuzzles();
  LoadTransitionFromResources();
  if (m_psSceneTransition) {
    if (auto* ps = m_psSceneTransition->GetComponent<engine::ParticleSystem>()) ps->Play(true);
  }
  if (Global::bSoundOn && audioClipFanfare) {
    eng.audio().PlayClipAtPoint(audioClipFanfare, leaving ? MainCameraPosition() : kNextPuzzleFanfarePoint);
  }
  co_await engine::Seconds{transitionDur};

  RemoveTransition();
  // The puzzle in play is done; if the day's play is used up, Smilik goes to sleep.
  if (Family::LimitReached()) {
    eng.log().Info("the daily play limit is reached after this puzzle");
    eng.world().LoadScreen(PlayLimitClock::kSleepScreen);
    co_return;
  }
  if (leaving) {
    if (bEndOfSession) {
      LoadPlayTime();
    } else {
      eng.world().LoadScreen(screen_names::kHome);
    }
    co_return;
  }

  if (m_irvsceneCurrent) DisposeScene(*m_irvsceneCurrent);
  const IRScene* desc = Global::GetIRSceneByIndex(Global::m_nCurrentSceneIndex);
  if (desc && m_smilik) m_smilik->MoveTo(desc->SmX, desc->SmY);
  if (bNextSceneWasPrepared && m_irvsceneNext2Show) {
    m_irvsceneCurrent = std::move(m_irvsceneNext2Show);
    eng.log().Info(kLogPrepared);
  } else {
    if (m_irvsceneNext2Show) DisposeScene(*m_irvsceneNext2Show);
    m_irvsceneNext2Show.reset();
    m_irvsceneCurrent = std::make_unique<IRVScene>(desc);
    eng.log().Info(kLogMade);
  }
  m_irvsceneCurrent->Show();
  UnDimAfterTransitionBetweenPuzzles();

  if (Global::bNextSceneIsDefined) {
    co_await engine::Seconds{0.1f};
    makeNextVisualScene();
  } else {
    bNextSceneWasPrepared = false;
  }
}

void Main::RemoveTransition() {
  if (!m_psSceneTransition) return;
  if (world().IsAlive(m_psSceneTransition)) {
    if (auto* ps = m_psSceneTransition->GetComponent<engine::ParticleSystem>()) ps->Stop(true);
    world().Destroy(m_psSceneTransition);
  }
  m_psSceneTransition = nullptr;
}

void Main::OnStatusDelegateCalled(const std::string& status) {
  sSmilikStatus = status;
  if (bSmilikStatusFinished) {
    bSmilikStatusFinished = false;
    Invoke("PlaySmilik", pauseBeforeDimForTransition);
  } else {
    Invoke("PlaySmilik", 0.0f);
  }
}

void Main::PlaySmilik() {
  if (m_smilik) m_smilik->OnStatus(sSmilikStatus);
}

void Main::LoadPlayTime() { world().LoadScreen(screen_names::kStartPlaytime); }

void Main::OnButtonHomeInvisible() {
  if (menu) menu->OnButtonHomeInvisible();
}

void Main::HideCanvasMenuPanel() {
  if (menu) menu->HideCanvasMenuPanel();
}

void Main::OnSliderOpenMenuPanel(float value) {
  if (menu) menu->OnSliderOpenMenuPanel(value);
}

void Main::OnButtonMenuPanel_Back() {
  if (menu) menu->OnButtonMenuPanel_Back();
}

void Main::OnButtonMenuPanel_Home() {
  if (menu) menu->OnButtonMenuPanel_Home();
}

void Main::OnButtonSoundOff() {
  if (menu) menu->OnButtonSoundOff();
}

void Main::OnButtonSoundOn() {
  if (menu) menu->OnButtonSoundOn();
}

void Main::EnableCanvas(const std::string& s, bool b) {
  if (menu) menu->EnableCanvas(s, b);
}

void Main::EnableImage(engine::Object* o, const std::string& s, bool b) {
  if (menu) menu->EnableImage(o, s, b);
}
