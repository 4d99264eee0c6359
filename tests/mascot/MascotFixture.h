// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/Global.h"
#include "engine/Animator.h"
#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/World.h"
#include "mascot/MascotComponents.h"
#include "mascot/Smilik.h"
#include "support/StateLog.h"
#include "support/TestEngine.h"
#include "support/Wav.h"

namespace mascot_test {

// Notes every state the character's animator enters, with the game time.
class StateRecorder : public testutil::AnimatorStateLog {
 public:
  // Filters the inherited entries in the order they were logged. Without an argument it lists
  // every entry; with a name it gives one copy of that name per entry, so the size of the result
  // counts how often the state was entered.
  std::vector<std::string> States(const std::string& only = "") const {
    std::vector<std::string> out;
    for (auto& e : entries) {
      if (only.empty() || e.state == only) out.push_back(e.state);
    }
    return out;
  }
  // As the clock gives it in single precision.
  std::vector<float> Times(const std::string& state) const {
    std::vector<float> out;
    for (auto& e : entries) {
      // Narrowed so that tests can compare whole lists against float literals with ==; multiples
      // of 0.25 s survive the cast exactly.
      if (e.state == state) out.push_back(static_cast<float>(e.time));
    }
    return out;
  }
};

inline const std::vector<std::string>& AllStates() {
  static const std::vector<std::string> s = {
      Smilik::PUZZLE_CORRECT_ANSWER, Smilik::PUZZLE_WRONG_ANSWER, Smilik::PUZZLE_FINISHED1,
      Smilik::PUZZLE_FINISHED2,      Smilik::PUZZLE_FINISHED3,    Smilik::PUZZLE_FINISHED4,
      Smilik::PUZZLE_IDLE,           Smilik::SMILIK_TAPPED,       Smilik::PUZZLE_THINKING};
  return s;
}

// Each name serves as key in the SmilikEvents description, as sound path and as file name on disk,
// so the name of a played clip tells which field it came from.
inline const std::vector<std::string>& ClipFields() {
  static const std::vector<std::string> f = {
      "audioClipsmilikCorrectAnswer", "audioClipsmilikWrongAnswer",   "audioClipsmilik_OnTap",
      "audioClipsmilik_uhaa",         "audioClipsmilik_DancingHands", "audioClipsmilik_Clapping",
      "audioClipsmilik_Amazing",      "audioClipsmilik_Fabulous",     "audioClipsmilik_Fantastic",
      "audioClipsmilik_GoodWork",     "audioClipsmilik_GreatJob",     "audioClipsmilik_IamProudOfYou",
      "audioClipsmilik_Impressive",   "audioClipsmilik_NiceWork",     "audioClipsmilik_outstanding",
      "audioClipsmilik_ThatWasFun"};
  return f;
}

// An engine over a small content folder holding a stand-in "SmileyPrefab"
// (every state, one clip per sound field named after the field) and a
// screen with an orthographic camera of size 5 at 1024 x 768.
class MascotTest : public testutil::EngineTest {
 protected:
  // The order matters: the audio driver is chosen before an engine exists, and the folder and
  // template are in place before Restart brings up an engine that reads contentDir_.
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    content_ = std::make_unique<testutil::TempDir>();
    contentDir_ = content_->path();
    WriteTemplate();
    Restart();
  }
  void TearDown() override {
    // Derived members are destroyed before base ones, so without this the content folder object
    // would go while the engine still ran on it.
    engine_.reset();
    // A global that outlives the test: left false, it would silence the next test in the same
    // process.
    Global::bSoundOn = true;
  }

  // The components and the screen are registered again for the new engine before the screen is
  // loaded. content_ is left alone, so every engine within one test finds the same files.
  void Restart(uint64_t seed = 1234) {
    EngineTest::Restart(seed);
    auto& reg = world().registry();
    engine::RegisterEngineComponents(reg);
    if (!reg.Has("Animator")) reg.Register<engine::Animator>("Animator");
    RegisterMascotComponents(reg);
    reg.Register<StateRecorder>("StateRecorder");
    world().RegisterScreen("MascotTest", [](engine::World& w) {
      auto* cam = w.CreateObject("Main Camera");
      cam->SetLocalPosition({0.0f, 0.0f, -10.0f});
      auto* c = cam->AddComponent<engine::Camera>();
      c->SetScreenSize({1024.0f, 768.0f});
    });
    world().LoadScreenNow("MascotTest");
  }

  void WriteTemplate() {
    nlohmann::json states = nlohmann::json::array();
    states.push_back({{"name", "Rest"}, {"frames", {"f"}}, {"loop", true}});
    // Two frames at 0.1 per second keep a state up for 20 s, four idle periods of 5 s, before it
    // falls back to Rest.
    for (auto& s : AllStates()) {
      // Long enough that a state is still showing when the next is asked for.
      states.push_back({{"name", s},
                        {"frames", {"f", "f"}},
                        {"fps", 0.1},
                        {"next", "Rest"},
                        {"events", {{{"frame", 0}, {"call", "Entered_" + s}}}}});
    }
    nlohmann::json events = {{"type", "SmilikEvents"}};
    for (auto& f : ClipFields()) {
      events[f] = "sounds/" + f;
      testutil::WriteWav(content_->path() / "sounds" / (f + ".wav"), 800);
    }
    nlohmann::json tmpl = {
        {"name", "Smiley"},
        {"components",
         {{{"type", "Animator"}, {"rest", "Rest"}, {"states", states}}, events, {{"type", "StateRecorder"}}}}};
    std::filesystem::create_directories(content_->path() / "templates");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Restart goes on to load it.
    std::ofstream(content_->path() / "templates" / "SmileyPrefab.json") << tmpl.dump(1);
  }

  StateRecorder* Recorder(const Smilik& s) {
    return s.m_goSmilik ? s.m_goSmilik->GetComponent<StateRecorder>() : nullptr;
  }

  std::unique_ptr<testutil::TempDir> content_;
};

}  // namespace mascot_test
