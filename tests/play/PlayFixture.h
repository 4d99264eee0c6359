// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "content/IRSceneContainer.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/TextureLoader.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "mascot/Smilik.h"
#include "play/Clicker.h"
#include "play/DynamicImageBehaviour.h"
#include "play/IRVDynamic.h"
#include "play/IRVScene.h"
#include "play/IRVSprite.h"
#include "play/Main.h"
#include "play/PlayComponents.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/PlayerHash.h"
#include "store/Statistics.h"
#include "support/AppState.h"
#include "support/StateLog.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "support/Wav.h"

namespace playtest {

namespace fs = std::filesystem;

using testutil::TempDir;

using testutil::WriteWav;

using StateLog = testutil::AnimatorStateLog;

// Pictures of the fixture scenes (copied from the demo art): size in pixels.
struct Pic {
  const char* file;
  int w, h;
};
inline const Pic kSky{"pics/sky.png", 512, 384};
inline const Pic kTree{"pics/tree.png", 300, 400};
inline const Pic kBall{"pics/ball.png", 200, 200};
inline const Pic kSun{"pics/sun.png", 256, 256};
inline const Pic kHouse{"pics/house.png", 400, 400};

// Only the file name is taken from the Pic; its w and h are not passed on. One scale serves both
// axes, so a picture keeps its shape, and a sprite without xt and yt gets the place (0, 0).
inline IRSprite Sprite(const std::string& name, const std::string& type, const Pic& pic, float x, float y, float xt = 0,
                       float yt = 0, float sc = 1) {
  IRSprite s;
  s.Name = name;
  s.Type = type;
  s.File = pic.file;
  s.X = x;
  s.Y = y;
  s.XT = xt;
  s.YT = yt;
  s.ScX = sc;
  s.ScY = sc;
  return s;
}

// A scene: a full-screen background and the given pieces and statics.
inline IRScene Scene(const std::string& name, const std::string& bundle, std::vector<IRSprite> sprites) {
  IRScene sc;
  sc.Name = name;
  sc.Bundle = bundle;
  sc.SmX = 1800;
  sc.SmY = 300;
  // The background goes in first and fills the view: 512 x 384 at scale 4 is 2048 x 1536. The
  // caller's sprites therefore start at index 1 of the scene, and their order decides their
  // layers.
  std::vector<IRSprite> all{Sprite("bg", "background", kSky, 0, 0, 0, 0, 4)};
  for (auto& s : sprites) all.push_back(s);
  sc.maIRSprites = all;
  return sc;
}

// One piece at (x, y) whose place is (xt, yt).
inline IRScene OnePiece(const std::string& name, const std::string& bundle = "2001") {
  // The ball is 200 x 200 and X, Y name its top-left corner, so its centre starts at (300, 1200)
  // and has to reach (1300, 400).
  return Scene(name, bundle, {Sprite("ball", "dynamic", kBall, 200, 1100, 1200, 300)});
}

// The headless app over a small content folder: the scenes given, the demo
// pictures, stand-in sounds, a stand-in mascot with every state, ten small
// transition effects and code screens for where the puzzle screen leads.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The statics outlive a single test, so they are reset both before and after each one.
    ResetStatics();
  }
  void TearDown() override {
    // The handlers go first: they capture this fixture, and the onCall one reads the clock through
    // app_, which is gone after the next line.
    TearDownHub();
    app_.reset();
    ResetStatics();
  }

  static void ResetStatics() { testutil::ResetAppStatics(); }

  // Call this before StartApp, which points the app at the same folder. The scenes pass through
  // scenes.xml, so a test sees them as the app reads them back, not as the objects it built.
  // Pictures a test has already put into pics stay there.
  void WriteContent(const std::vector<IRScene>& scenes) {
    const fs::path c = content_.path();
    IRSceneContainer cat;
    cat.maIRScenes = scenes;
    cat.Save(c / "scenes.xml");
    fs::create_directories(c / "pics");
    for (const char* f : {"sky", "tree", "ball", "sun", "house"}) {
      fs::copy_file(fs::path(BIMSY_SOURCE_DIR) / "tests/fixtures/demo/demo" / (std::string(f) + ".png"),
                    c / "pics" / (std::string(f) + ".png"), fs::copy_options::overwrite_existing);
    }
    for (const char* s : {"return", "suction", "token", "fanfare"}) {
      WriteWav(c / "sounds" / (std::string(s) + ".wav"));
    }
    fs::create_directories(c / "templates");
    nlohmann::json states = nlohmann::json::array();
    // Rest loops and is where the other states lead through "next". Each of those has one frame at
    // 10 fps and fires an "Entered_" event on frame 0, so even a brief visit leaves a trace.
    states.push_back({{"name", "Rest"}, {"frames", {"f"}}, {"loop", true}});
    for (const std::string* s :
         {&Smilik::PUZZLE_CORRECT_ANSWER, &Smilik::PUZZLE_WRONG_ANSWER, &Smilik::PUZZLE_FINISHED1,
          &Smilik::PUZZLE_FINISHED2, &Smilik::PUZZLE_FINISHED3, &Smilik::PUZZLE_FINISHED4, &Smilik::PUZZLE_IDLE,
          &Smilik::SMILIK_TAPPED, &Smilik::PUZZLE_THINKING}) {
      states.push_back({{"name", *s},
                        {"frames", {"f"}},
                        {"fps", 10},
                        {"next", "Rest"},
                        {"events", {{{"frame", 0}, {"call", "Entered_" + *s}}}}});
    }
    // PlayStateLog is the name under which StartApp registers StateLog; the two must agree, as
    // MascotStates() reads its entries from this object.
    nlohmann::json smiley = {{"name", "Smiley"},
                             {"components",
                              {{{"type", "Animator"}, {"rest", "Rest"}, {"states", states}},
                               {{"type", "SmilikEvents"}},
                               {{"type", "PlayStateLog"}}}}};
    std::ofstream(c / "templates/SmileyPrefab.json") << smiley.dump(1);
    // The names must match those built by Main::TransitionForCounter. Ten are written because a
    // stored counter of 10 selects the tenth, though counting up from an unset counter stops at 9.
    for (int k = 1; k <= 10; ++k) {
      const std::string name = "ParticleSystem_Transition" + std::to_string(k);
      nlohmann::json t = {{"name", name},
                          {"components", {{{"type", "ParticleSystem"}, {"duration", 1}, {"rate", 5}}}},
                          {"children", {{{"name", "Sub"}, {"components", {{{"type", "ParticleSystem"}}}}}}}};
      std::ofstream(c / "templates" / (name + ".json")) << t.dump(1);
    }
  }

  // Starts the app over the content (kept data folder between restarts).
  void StartApp() {
    // Ends a running app before the new one is built. The assignment below alone would construct
    // the second app while the first still lived.
    app_.reset();
    engine::TestAppOptions o;
    o.contentDir = content_.path();
    o.dataDir = dataDir_.empty() ? data_.path() : dataDir_;
    o.registerComponents = [](engine::ComponentRegistry& r) {
      app::RegisterAppComponents(r);
      if (!r.Has("Canvas")) engine::RegisterInterfaceComponents(r);
      r.Register<StateLog>("PlayStateLog");
    };
    app_ = std::make_unique<engine::TestApp>(std::move(o));
    ASSERT_TRUE(app_->Ok());
    app_->app().textures().SetWaitForDecodes(true);
    for (const char* s : {"KIPO_Home", "Transition_Start-Playtime", "Gallery"}) {
      world().RegisterScreen(s, [](engine::World& w) { w.CreateObject("Main Camera"); });
    }
    // Only the status log starts afresh here; completedAt_ keeps the times from before a restart.
    hubLog_.clear();
    // The pair of this and "test" is the key by which TearDownHub removes both handlers, so it
    // must be the same in all four calls.
    Clicker::Instance().onCall.Add(this, "test",
                                   [this](IRVScene*) { completedAt_.push_back(engine().clock().TimeExact()); });
    Clicker::Instance().onStatus.Add(this, "test", [this](const std::string& s) { hubLog_.push_back(s); });
  }

  // Plays bundle index `bundle` from its resume point (as a theme button does).
  void EnterTheme(int bundle = 0) {
    // The bundle list is read on the next line, so Global has to be started first. The index is
    // not checked against the list. The scene index is set last, once the bundle it belongs to has
    // been chosen.
    Global::EnsureStarted();
    Global::SetBundle(Global::m_arrBundles[static_cast<size_t>(bundle)].m_sID);
    Global::m_nCurrentBundleIndex = bundle;
    Global::SetCurrentSceneIndex();
    EnterPuzzles();
  }

  void EnterPuzzles() {
    // ASSERT macros return from the function they stand in, which is why this helper has to stay
    // void. Main is looked for after one step, and then the app runs until there is a current
    // scene whose pictures have all settled, so callers can use Pieces() at once.
    ASSERT_TRUE(app_->LoadScreen("Puzzles"));
    app_->Step();
    ASSERT_NE(main(), nullptr);
    ASSERT_TRUE(app_->StepUntil([&] { return Current() && Current()->AllPicturesSettled(); }, 120));
  }

  void TearDownHub() {
    Clicker::Instance().onCall.Remove(this, "test");
    Clicker::Instance().onStatus.Remove(this, "test");
  }

  engine::World& world() { return app_->world(); }
  engine::Engine& engine() { return app_->engine(); }
  // Looked up on every call, so no pointer to a Main from an earlier screen is kept. It is null on
  // a screen without one, and Current() and Prepared() then give null too.
  Main* main() { return world().FindComponent<Main>(); }
  IRVScene* Current() { return main() ? main()->m_irvsceneCurrent.get() : nullptr; }
  IRVScene* Prepared() { return main() ? main()->m_irvsceneNext2Show.get() : nullptr; }
  double Now() { return engine().clock().TimeExact(); }

  // Null means the current scene, which must exist. Backgrounds and statics are skipped, so the
  // indices count pieces only: with a background and two statics in front, Pieces()[0] is
  // lsIrvsprites[3]. The scene keeps ownership of the pointers.
  std::vector<IRVDynamic*> Pieces(IRVScene* s = nullptr) {
    if (!s) s = Current();
    std::vector<IRVDynamic*> out;
    for (auto& sp : s->lsIrvsprites) {
      if (auto* d = dynamic_cast<IRVDynamic*>(sp.get())) out.push_back(d);
    }
    return out;
  }

  // Centre of a piece's picture where it is now, and of its place, in design pixels.
  glm::vec2 PieceCentre(IRVDynamic* d) {
    // The picture's position is its lower-left corner, as world y grows upwards, so half the size
    // is added on both axes.
    const glm::vec3 p = d->m_pictureObject->Position();
    const glm::vec2 size = d->PictureBehaviour()->m_v2DesiredSizeInWorld;
    return WorldToDesign(glm::vec3(p.x + size.x * 0.5f, p.y + size.y * 0.5f, p.z));
  }
  glm::vec2 PlaceCentre(IRVDynamic* d) {
    // XT, YT is the top-left corner in design pixels with y growing downwards, so half the size is
    // added here as well. For a 200 x 200 ball placed at (1200, 300) this gives (1300, 400).
    const auto& s = *d->m_irsprite;
    return {s.XT + Width(d) * 0.5f, s.YT + Height(d) * 0.5f};
  }
  // One world unit is 100 design pixels: a width of 2.0 units is 200 pixels.
  float Width(IRVDynamic* d) { return d->PictureBehaviour()->m_v2DesiredSizeInWorld.x * 100.0f; }
  float Height(IRVDynamic* d) { return d->PictureBehaviour()->m_v2DesiredSizeInWorld.y * 100.0f; }
  // Shifts the origin to the top-left corner and turns y over: world (0, 0) becomes (1024, 768),
  // and (-10.24, 7.68) becomes (0, 0).
  glm::vec2 WorldToDesign(glm::vec3 w) {
    // The puzzle camera shows 20.48 x 15.36 units around the origin.
    return {(w.x + 10.24f) * 100.0f, (7.68f - w.y) * 100.0f};
  }

  void DropOnPlace(IRVDynamic* d, int frames = 10) { app_->Drag(PieceCentre(d), PlaceCentre(d), frames); }
  // Moves the piece 300 right and 250 up. The ball of OnePiece ends at (600, 950), far from (1300,
  // 400). A piece whose place lies about that far up and to the right would land on it, so pick
  // the scene's coordinates accordingly.
  void DropAside(IRVDynamic* d, int frames = 10) {
    const glm::vec2 from = PieceCentre(d);
    app_->Drag(from, from + glm::vec2(300.0f, -250.0f), frames);
  }
  // Solves every real piece of the current scene.
  void SolveCurrent() {
    // Distractors are left out because their place cannot be reached, and pieces already in place
    // because they need no drag.
    for (IRVDynamic* d : Pieces()) {
      if (!d->m_bNInplaceIsnotPossible && !d->m_bInplace) DropOnPlace(d);
    }
  }

  // Returns a copy, so entries logged by later steps need a new call. The list is also empty when
  // there is no Main, mascot or log, so a test expecting no states should first make sure the
  // mascot exists.
  std::vector<StateLog::Entry> MascotStates() {
    auto* m = main();
    if (!m || !m->m_smilik || !m->m_smilik->m_goSmilik) return {};
    auto* log = m->m_smilik->m_goSmilik->GetComponent<StateLog>();
    return log ? log->entries : std::vector<StateLog::Entry>{};
  }

  // Matches any part of the clip name, so neither folder nor extension is needed. The order of
  // playing is kept.
  std::vector<engine::PlayedSound> Sounds(const std::string& clip) {
    std::vector<engine::PlayedSound> out;
    for (auto& p : engine().audio().Played()) {
      if (p.clip.find(clip) != std::string::npos) out.push_back(p);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the folders, declared before app_, outlive the app
  // that uses them.
  TempDir content_{"bimsy-play"};
  TempDir data_{"bimsy-play"};
  fs::path dataDir_;  // when set, the data folder instead of data_
  std::unique_ptr<engine::TestApp> app_;
  // One clock time for each onCall, in order; an empty list means that no scene was completed.
  std::vector<double> completedAt_;
  std::vector<std::string> hubLog_;
};

}  // namespace playtest
