// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Component.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace engine {

// Gives components their shared machinery: the enabled switch with its hooks, a table of named
// operations, delayed calls and routines. Invoke queues an operation's name with a due time on the
// game clock, and TickInvokes later runs it through Call. Routines run in a scheduler made on
// first use. object_ must be set before anything that reaches the world, the engine or the clock.
Component::~Component() = default;

World& Component::world() const { return object_->world(); }
Engine& Component::engine() const { return object_->world().engine(); }

void Component::Configure(const nlohmann::json& settings) {
  // Sets the flag directly, without OnEnable or OnDisable; a value that is not a boolean is
  // ignored.
  if (auto it = settings.find("enabled"); it != settings.end() && it->is_boolean()) {
    enabled_ = it->get<bool>();
  }
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before Awake, or under an inactive object, only the flag changes and no hook runs.
  if (!awoken_ || !object_->ActiveInHierarchy()) return;
  if (enabled) {
    OnEnable();
  } else {
    // Disabling ends the routines, but delayed calls stay queued.
    StopAllRoutines();
    OnDisable();
  }
}

void Component::Update() { plainUpdate_ = true; }
void Component::LateUpdate() { plainLateUpdate_ = true; }

// The flags are set when the base methods run, so the answer is 0 until both have run once. An
// override that calls its base version sets the flag too, and must then override IdleFor if it
// needs frames.
double Component::IdleFor() const { return plainUpdate_ && plainLateUpdate_ ? kIdleForever : 0.0; }

bool Component::ActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->ActiveInHierarchy() && !object_->Destroyed();
}

void Component::Register(const std::string& name, std::function<void()> op) {
  ops_[name] = [op = std::move(op)](const HandlerArg&) { op(); };
}

void Component::RegisterHandler(const std::string& name, Handler handler) { ops_[name] = std::move(handler); }

bool Component::Call(const std::string& name, const HandlerArg& arg) {
  auto it = ops_.find(name);
  if (it == ops_.end()) return false;
  auto op = it->second;  // the call may register or remove operations
  op(arg);
  return true;
}

void Component::Invoke(const std::string& name, float delay) {
  if (!HasOperation(name)) {
    engine().log().Warning("Invoke: no operation \"" + name + "\" on " + object_->Name());
    return;
  }
  // A negative delay counts as zero.
  invokes_.push_back({name, engine().clock().TimeExact() + std::max(0.0f, delay), nextInvoke_++});
}

void Component::CancelInvoke() { invokes_.clear(); }

void Component::CancelInvoke(const std::string& name) {
  std::erase_if(invokes_, [&](const Delayed& d) { return d.name == name; });
}

bool Component::IsInvoking(const std::string& name) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const Delayed& d) { return d.name == name; });
}

void Component::TickInvokes(double now) {
  // One call at a time, so a call that cancels another one due in this same
  // frame is obeyed; calls invoked from here wait for the next frame's pass.
  const uint64_t limit = nextInvoke_;
  while (!destroyed_ && !invokes_.empty()) {
    // Among calls that are due, the one invoked first runs first, even if another was due earlier.
    // The small tolerance absorbs rounding in the summed frame times.
    auto it = std::find_if(invokes_.begin(), invokes_.end(),
                           [&](const Delayed& d) { return d.seq < limit && d.due <= now + 1e-6; });
    if (it == invokes_.end()) return;
    // The entry is taken out before the call, which may itself change invokes_ and make the
    // iterator invalid.
    const std::string name = std::move(it->name);
    invokes_.erase(it);
    Call(name);
  }
}

RoutineId Component::StartRoutine(Routine routine) {
  if (!scheduler_) scheduler_ = std::make_unique<Scheduler>(engine().clock());
  return scheduler_->Start(std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  if (scheduler_) scheduler_->Stop(id);
}

void Component::StopAllRoutines() {
  if (scheduler_) scheduler_->StopAll();
}

}  // namespace engine
