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
#include "engine/TestEngine.h"
#include "mascot/MascotComponents.h"
#include "mascot/Smilik.h"

namespace mascot_test {

// Writes a short silent 8-bit mono WAV, enough for the mixer to load a clip.
inline void WriteWav(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  const uint32_t samples = 800, rate = 8000;
  std::ofstream f(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + samples);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  f.write("data", 4);
  u32(samples);
  for (uint32_t i = 0; i < samples; ++i) f.put(static_cast<char>(128));
}

// Notes every state the character's animator enters: each state's first frame
// calls "Entered_<state>" on the character's components.
class StateRecorder : public engine::Component {
 public:
  struct Entry {
    std::string state;
    float time;
  };
  void Awake() override {
    if (auto* anim = object().GetComponent<engine::Animator>()) {
      for (const auto& st : anim->States()) {
        Register("Entered_" + st.name, [this, name = st.name] {
          entries.push_back({name, engine().clock().Time()});
        });
      }
    }
  }
  std::vector<std::string> States(const std::string& only = "") const {
    std::vector<std::string> out;
    for (auto& e : entries) {
      if (only.empty() || e.state == only) out.push_back(e.state);
    }
    return out;
  }
  std::vector<float> Times(const std::string& state) const {
    std::vector<float> out;
    for (auto& e : entries) {
      if (e.state == state) out.push_back(e.time);
    }
    return out;
  }
  std::vector<Entry> entries;
};

inline const std::vector<std::string>& AllStates() {
  static const std::vector<std::string> s = {
      Smilik::PUZZLE_CORRECT_ANSWER, Smilik::PUZZLE_WRONG_ANSWER, Smilik::PUZZLE_FINISHED1,
      Smilik::PUZZLE_FINISHED2,      Smilik::PUZZLE_FINISHED3,    Smilik::PUZZLE_FINISHED4,
      Smilik::PUZZLE_IDLE,           Smilik::SMILIK_TAPPED,       Smilik::PUZZLE_THINKING};
  return s;
}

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
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    content_ = std::make_unique<testutil::TempDir>();
    WriteTemplate();
    Restart();
  }
  void TearDown() override {
    engine_.reset();
    Global::bSoundOn = true;
  }

  void Restart(uint64_t seed = 1234) {
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{
        .dataDir = dir_.path(), .assetDir = {}, .contentDir = content_->path(), .seed = seed,
        .logToStderr = false});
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
    for (auto& s : AllStates()) {
      // Long enough that a state is still showing when the next is asked for.
      states.push_back({{"name", s}, {"frames", {"f", "f"}}, {"fps", 0.1}, {"next", "Rest"},
                        {"events", {{{"frame", 0}, {"call", "Entered_" + s}}}}});
    }
    nlohmann::json events = {{"type", "SmilikEvents"}};
    for (auto& f : ClipFields()) {
      events[f] = "sounds/" + f;
      WriteWav(content_->path() / "sounds" / (f + ".wav"));
    }
    nlohmann::json tmpl = {
        {"name", "Smiley"},
        {"components",
         {{{"type", "Animator"}, {"rest", "Rest"}, {"states", states}}, events,
          {{"type", "StateRecorder"}}}}};
    std::filesystem::create_directories(content_->path() / "templates");
    std::ofstream(content_->path() / "templates" / "SmileyPrefab.json") << tmpl.dump(1);
  }

  StateRecorder* Recorder(const Smilik& s) {
    return s.m_goSmilik ? s.m_goSmilik->GetComponent<StateRecorder>() : nullptr;
  }

  std::unique_ptr<testutil::TempDir> content_;
};

}  // namespace mascot_test
