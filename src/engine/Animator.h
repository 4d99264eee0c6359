// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace engine {

class SpriteRenderer;

// One frame of an atlas: its texels, and where they sit in the whole frame
// (trimmed of empty borders) with the whole frame's size.
struct AtlasFrame {
  TexRect rect;
  TexRect frame;  // x, y: rect's offset in the whole frame; w, h: its size
};

// Named frames of one picture: {"image", "frames": {NAME: [x, y, w, h] or
// [x, y, w, h, offsetX, offsetY, frameW, frameH]}, "pivot", "pixelsPerUnit"}.
// Rectangles are texels from the picture's top-left corner; a trimmed frame
// also says where its texels sit in the whole frame, and the whole frame's
// size (the offsets may be negative, the texels may reach past the frame).
struct Atlas {
  std::string image;
  std::map<std::string, AtlasFrame> frames;
  glm::vec2 pivot{0.5f};
  float pixelsPerUnit = 100.0f;
  TexturePtr texture;

  // Parses the description; false (with `error`) when it is not one.
  bool Parse(const nlohmann::json& doc, std::string* error);
};

// A state machine of frame sequences. Play(name) starts a state from its first
// frame, from any state; a state that does not loop goes on to its `next`
// (default: the rest state) after its last frame. Events call named operations
// of the object's components when their frame is shown. The current frame is
// shown through the object's SpriteRenderer (one is added when missing).
class Animator : public Component {
 public:
  struct Event {
    int frame = 0;  // index into the state's frames, from 0
    std::string call;
  };
  struct State {
    std::string name;
    std::vector<std::string> frames;
    float fps = 12.0f;
    bool loop = false;
    std::string next;  // empty: the rest state
    std::vector<Event> events;
  };

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  double IdleFor() const override;

  // False (and a warning) for a state it does not have; the current one plays on.
  bool Play(const std::string& state);
  // Advances the clock of the current state by `seconds`, showing every frame
  // passed on the way (so no event is skipped on a long frame).
  void Advance(float seconds);

  bool HasState(const std::string& name) const { return FindState(name) != nullptr; }
  const std::string& CurrentState() const;
  int CurrentFrame() const { return frame_; }
  std::string CurrentFrameName() const;
  const std::string& RestState() const { return rest_; }
  const std::vector<State>& States() const { return states_; }
  const Atlas& GetAtlas() const { return atlas_; }
  // Playback speed factor (0 pauses).
  float speed = 1.0f;

 private:
  const State* FindState(const std::string& name) const;
  void Enter(const State* state);
  void Show();
  void FireEvents();

  std::string atlasPath_;
  std::string rest_;
  std::vector<State> states_;
  Atlas atlas_;
  bool atlasLoaded_ = false;
  SpriteRenderer* sprite_ = nullptr;
  const State* current_ = nullptr;
  int frame_ = 0;
  float time_ = 0.0f;  // seconds into the current frame
  int depth_ = 0;      // nested Play calls from events
};

}  // namespace engine
