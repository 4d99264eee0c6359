// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/Routine.h"

namespace engine {

class Engine;
class Object;
class World;

// A pointer press, drag or release delivered to an object's components.
struct PointerEvent {
  glm::vec2 screen{0.0f};  // window pixels, origin bottom-left
  glm::vec3 world{0.0f};   // on the plane of the object, through the main camera
  int pointerId = 0;
};

// The value a control passes to its handler: nothing (a click), a slider's
// value, a toggle's state or an input field's text.
using HandlerArg = std::variant<std::monostate, float, bool, std::string>;
using Handler = std::function<void(const HandlerArg&)>;

// "Nothing to do until input or another change comes" (World::IdleFor).
inline constexpr double kIdleForever = std::numeric_limits<double>::infinity();

// Behaviour attached to an Object. Lifecycle: Awake when created, Start just
// before its first frame, Update every frame, OnDestroy when it goes. Its
// routines and delayed calls end with it, its object or its screen.
class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object& object() const { return *object_; }
  // The type name it was made by in a layout or template ("" when made in code).
  const std::string& TypeName() const { return typeName_; }
  World& world() const;
  Engine& engine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool ActiveAndEnabled() const;

  virtual void Configure(const nlohmann::json& settings);
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnOverlapEnter(Object&) {}
  virtual void OnOverlapExit(Object&) {}
  // The app went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool) {}

  // Game seconds this component can go without a frame before it changes
  // anything by itself (0: it needs the next frame). Input, and changes that
  // others make, bring frames anyway, so a component that only reacts to
  // those answers kIdleForever. Its delayed calls and routines are counted
  // by the world. By default: 0 for a component with an Update or LateUpdate
  // of its own, else kIdleForever.
  virtual double IdleFor() const;

  // Named operations: handlers bound to controls, targets of Invoke and of
  // animation events.
  void Register(const std::string& name, std::function<void()> op);
  void RegisterHandler(const std::string& name, Handler handler);
  bool HasOperation(const std::string& name) const { return ops_.count(name) > 0; }
  bool Call(const std::string& name, const HandlerArg& arg = {});

  // Calls the named operation after `delay` seconds of game time.
  void Invoke(const std::string& name, float delay);
  void CancelInvoke();
  void CancelInvoke(const std::string& name);
  bool IsInvoking(const std::string& name) const;

  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  size_t RoutineCount() const { return scheduler_ ? scheduler_->Count() : 0; }

 private:
  friend class Object;
  friend class World;
  friend class ComponentRegistry;
  struct Delayed {
    std::string name;
    double due;
    uint64_t seq;  // order of the Invoke calls
  };
  void TickInvokes(double now);
  void TickRoutines() {
    if (scheduler_) scheduler_->Tick();
  }

  Object* object_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  // Set by the empty base Update and LateUpdate: neither was overridden.
  bool plainUpdate_ = false;
  bool plainLateUpdate_ = false;
  std::unique_ptr<Scheduler> scheduler_;
  std::vector<Delayed> invokes_;
  uint64_t nextInvoke_ = 0;
  std::unordered_map<std::string, Handler> ops_;
};

}  // namespace engine
