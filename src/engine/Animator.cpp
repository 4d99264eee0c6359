// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Animator.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/SpriteRenderer.h"
#include "engine/TextureLoader.h"

namespace engine {

namespace {
// Plays named sequences of atlas frames on an object's sprite and calls the object's operations at
// chosen frames. Configure reads the states, Awake loads the atlas and finds the sprite, and Start
// enters the rest state unless another already plays. From then on Update feeds scaled time to
// Advance, which steps frames and moves between states through Enter, Show and FireEvents. An
// event may call Play while FireEvents is still running, so the code around it expects the current
// state to change.
constexpr int kMaxSteps = 10000;    // frames passed in one Advance
// From outside an event, eight plays can nest; the ninth finds depth_ at 8 and is refused.
constexpr int kMaxNestedPlays = 8;  // an event that plays a state that fires it again
}  // namespace

// Missing keys and wrong types throw inside the JSON library and end in the catch below, like the
// errors thrown here. On failure the fields read so far stay filled in, so only the return value
// tells whether the atlas is usable.
bool Atlas::Parse(const nlohmann::json& doc, std::string* error) {
  try {
    image = doc.at("image").get<std::string>();
    frames.clear();
    for (auto& [name, r] : doc.at("frames").items()) {
      if (!r.is_array() || (r.size() != 4 && r.size() != 8))
        throw std::runtime_error("frame " + name +
                                 " is not [x, y, w, h] or [x, y, w, h, offsetX, offsetY, frameW, frameH]");
      AtlasFrame f;
      f.rect = {r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
      // Four numbers mean an untrimmed frame: [10, 20, 30, 40] gives the whole frame {0, 0, 30,
      // 40}, with the texels at offset 0.
      f.frame = r.size() == 8 ? TexRect{r[4].get<int>(), r[5].get<int>(), r[6].get<int>(), r[7].get<int>()}
                              : TexRect{0, 0, f.rect.w, f.rect.h};
      if (f.rect.w <= 0 || f.rect.h <= 0 || f.frame.w <= 0 || f.frame.h <= 0)
        throw std::runtime_error("frame " + name + " has no size");
      frames[name] = f;
    }
    if (auto p = doc.find("pivot"); p != doc.end()) pivot = {(*p)[0].get<float>(), (*p)[1].get<float>()};
    pixelsPerUnit = doc.value("pixelsPerUnit", pixelsPerUnit);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

void Animator::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  atlasPath_ = s.value("atlas", atlasPath_);
  rest_ = s.value("rest", rest_);
  speed = s.value("speed", speed);
  if (auto list = s.find("states"); list != s.end() && list->is_array()) {
    // current_ points into states_, so it is dropped before the list is cleared; FindState's
    // pointers likewise last only until the next Configure.
    current_ = nullptr;
    states_.clear();
    for (const auto& js : *list) {
      State st;
      st.name = js.value("name", std::string());
      if (auto f = js.find("frames"); f != js.end() && f->is_array()) {
        for (const auto& n : *f) st.frames.push_back(n.get<std::string>());
      }
      st.fps = js.value("fps", st.fps);
      st.loop = js.value("loop", st.loop);
      st.next = js.value("next", st.next);
      if (auto ev = js.find("events"); ev != js.end() && ev->is_array()) {
        for (const auto& e : *ev) st.events.push_back({e.value("frame", 0), e.value("call", std::string())});
      }
      if (st.name.empty()) {
        engine().log().Warning("animator: a state without a name on " + object().Name());
        continue;
      }
      states_.push_back(std::move(st));
    }
  }
}

void Animator::Awake() {
  if (!atlasLoaded_ && !atlasPath_.empty()) {
    // Set before the read, so an atlas that fails is not tried again by a later Awake.
    atlasLoaded_ = true;
    // This text is logged when the file cannot be read, as Parse, which would replace it, is then
    // not reached.
    std::string error = "no such atlas";
    auto text = engine().resources().ReadText(atlasPath_);
    auto doc = text ? engine::ParseJsonOrDiscarded(*text) : nlohmann::json();
    if (!text || doc.is_discarded() || !atlas_.Parse(doc, &error)) {
      engine().log().Warning("animator: atlas \"" + atlasPath_ + "\" of " + object().Name() + ": " +
                             (text && doc.is_discarded() ? std::string("unreadable") : error));
    } else if (TextureLoader* loader = engine().textures()) {
      atlas_.texture = loader->Load(atlas_.image);
    }
  }
  sprite_ = object().GetComponent<SpriteRenderer>();
  if (!sprite_ && atlas_.texture) sprite_ = object().AddComponent<SpriteRenderer>();
  // Until Start plays the rest state, its first frame shows rather than the whole atlas.
  if (const State* rest = FindState(rest_); rest && !current_ && sprite_ && atlas_.texture && !rest->frames.empty()) {
    if (auto it = atlas_.frames.find(rest->frames.front()); it != atlas_.frames.end()) {
      sprite_->SetSprite(atlas_.texture, atlas_.pivot, atlas_.pixelsPerUnit, it->second.rect, it->second.frame);
    }
  }
  for (const auto& st : states_) {
    for (const auto& f : st.frames) {
      if (atlasLoaded_ && !atlas_.frames.empty() && !atlas_.frames.count(f)) {
        engine().log().Warning("animator: state " + st.name + " names a missing frame " + f);
      }
    }
  }
}

void Animator::Start() {
  // A state played before Start is left running.
  if (!current_ && !rest_.empty()) Play(rest_);
}

void Animator::Update() { Advance(engine().clock().Delta() * speed); }

// Returns how long, in unscaled seconds, the picture and events stay as they are. At 10 fps, speed
// 2 and 0.04 s into a frame, the next frame is (0.1 - 0.04) / 2 = 0.03 s away and the one after it
// 0.08 s.
double Animator::IdleFor() const {
  if (!current_ || speed <= 0.0f || current_->fps <= 0.0f) return kIdleForever;
  const State& st = *current_;
  const int count = static_cast<int>(st.frames.size());
  const double frameTime = 1.0 / static_cast<double>(st.fps);
  // time_ can exceed a frame's length when Advance stops at its step limit; the wait is then 0,
  // not negative.
  const double toNext = std::max(0.0, (frameTime - static_cast<double>(time_)) / static_cast<double>(speed));
  auto hasEvent = [&](int f) {
    return std::any_of(st.events.begin(), st.events.end(), [&](const Event& e) { return e.frame == f; });
  };
  // Frames that repeat the one showing change nothing: the wait runs to the
  // first frame that shows something else, fires an event or leaves the state.
  const std::string& showing = CurrentFrameName();
  for (int ahead = 1; ahead <= count; ++ahead) {
    int f = frame_ + ahead;
    if (f >= count) {
      if (!st.loop) {
        // A last frame held for want of a next state stays.
        return FindState(st.next.empty() ? rest_ : st.next) ? toNext + (ahead - 1) * frameTime / speed : kIdleForever;
      }
      f %= count;
    }
    if (hasEvent(f) || st.frames[static_cast<size_t>(f)] != showing) return toNext + (ahead - 1) * frameTime / speed;
  }
  return kIdleForever;  // one picture over and over, without events
}

// The first of several states with the same name is found. An empty name finds none, since
// Configure drops nameless states.
const Animator::State* Animator::FindState(const std::string& name) const {
  for (const auto& st : states_) {
    if (st.name == name) return &st;
  }
  return nullptr;
}

const std::string& Animator::CurrentState() const {
  static const std::string none;
  return current_ ? current_->name : none;
}

std::string Animator::CurrentFrameName() const {
  // A state without frames gives an empty name here.
  if (!current_ || frame_ < 0 || frame_ >= static_cast<int>(current_->frames.size())) return {};
  return current_->frames[static_cast<size_t>(frame_)];
}

bool Animator::Play(const std::string& name) {
  const State* st = FindState(name);
  if (!st) {
    engine().log().Warning("animator: " + object().Name() + " has no state \"" + name + "\"");
    return false;
  }
  if (depth_ >= kMaxNestedPlays) {
    engine().log().Warning("animator: " + object().Name() + " plays states from their own events too deeply");
    return false;
  }
  Enter(st);
  return true;
}

// The fields are set first because Show and FireEvents read them. FireEvents stays last: an event
// may enter another state, and anything written after it would overwrite that state's start.
void Animator::Enter(const State* st) {
  current_ = st;
  frame_ = 0;
  time_ = 0.0f;
  Show();
  FireEvents();
}

void Animator::Show() {
  if (!sprite_ || !atlas_.texture) return;
  auto it = atlas_.frames.find(CurrentFrameName());
  // A frame missing from the atlas leaves the previous picture up.
  if (it == atlas_.frames.end()) return;
  sprite_->SetSprite(atlas_.texture, atlas_.pivot, atlas_.pixelsPerUnit, it->second.rect, it->second.frame);
}

void Animator::FireEvents() {
  if (!current_) return;
  // Kept to notice, after each event, whether an operation moved the animator to another state or
  // frame.
  const State* st = current_;
  const int frame = frame_;
  ++depth_;
  for (const auto& ev : st->events) {
    if (ev.frame != frame) continue;
    bool called = false;
    // Every component of the object that has the operation hears it.
    std::vector<Component*> comps;
    // The pointers are copied first, so an operation that adds a component does not change the
    // list being walked.
    for (const auto& c : object().Components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (c->Enabled() && c->HasOperation(ev.call)) {
        c->Call(ev.call);
        called = true;
      }
    }
    if (!called) {
      engine().log().Warning("animator: no operation \"" + ev.call + "\" on " + object().Name() + " for state " +
                             st->name);
    }
    if (current_ != st || frame_ != frame) break;  // the event played another state
  }
  --depth_;
}

void Animator::Advance(float seconds) {
  if (!current_ || seconds <= 0.0f) return;
  time_ += seconds;
  for (int steps = 0; current_ && steps < kMaxSteps; ++steps) {
    // Worked out on each pass, since the last step may have entered a state with another fps. At
    // 10 fps, 0.25 s from a frame's start passes two frames and leaves 0.05 s in time_.
    const float frameTime = current_->fps > 0.0f ? 1.0f / current_->fps : 0.0f;
    if (frameTime <= 0.0f || time_ < frameTime) break;
    time_ -= frameTime;
    const float carry = time_;
    if (frame_ + 1 < static_cast<int>(current_->frames.size())) {
      ++frame_;
      Show();
      FireEvents();
    } else if (current_->loop) {
      frame_ = 0;
      Show();
      FireEvents();
    } else {
      // A rest state that neither loops nor names a next one enters itself again. An unknown next
      // does not fall back to the rest state.
      const std::string& nextName = current_->next.empty() ? rest_ : current_->next;
      const State* next = FindState(nextName);
      if (!next) {
        time_ = 0.0f;  // holds the last frame
        break;
      }
      Enter(next);
      // Enter set time_ to 0, so the time left over is given back and the new state starts without
      // a delay.
      time_ += carry;
    }
  }
}

}  // namespace engine
