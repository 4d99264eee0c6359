// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Routine.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // a wait of 1 s at 1/60 s steps ends on frame 60, not 61
}

void Routine::Reset() {
  if (h_) {
    h_.destroy();
    h_ = {};
  }
}

void Routine::promise_type::FrameAwaiter::await_suspend(Handle) {
  p.wait = Wait::Frame;
  p.wakeFrame = p.scheduler->clock_.Frame() + 1;
}

void Routine::promise_type::TimeAwaiter::await_suspend(Handle) {
  p.wait = Wait::Time;
  // The frame limit applies as well, so Seconds{0} still waits until the next frame.
  p.wakeFrame = p.scheduler->clock_.Frame() + 1;
  p.wakeTime = p.scheduler->clock_.TimeExact() + seconds;
}

void Routine::promise_type::ConditionAwaiter::await_suspend(Handle) {
  p.wait = Wait::Condition;
  p.wakeFrame = p.scheduler->clock_.Frame() + 1;
  p.condition = std::move(condition);
}

bool Routine::promise_type::ChildAwaiter::await_ready() {
  if (!child) return true;
  // A routine stopped earlier in this step suspends here for good; its child
  // never starts (it would outlive the parent's frame in the scheduler).
  if (!p.scheduler->Live(Handle::from_promise(p))) return false;
  auto h = child;
  h.promise().scheduler = p.scheduler;
  p.scheduler->Add(h, /*owned=*/false);
  // The child's first step runs inside the parent's co_await. If it finishes there, the parent
  // goes on without suspending; waiter is still unset, so OnFinished resumes nobody.
  p.scheduler->Resume(h);
  return h.promise().done;
}

void Routine::promise_type::ChildAwaiter::await_suspend(Handle parent) {
  p.wait = Wait::Child;
  child.promise().waiter = parent;
}

Scheduler::~Scheduler() {
  StopAll();
  Reap();
}

RoutineId Scheduler::Start(Routine routine) {
  if (!routine.Valid()) return 0;
  auto h = routine.Release();
  h.promise().scheduler = this;
  Add(h, /*owned=*/true);
  // Read before Resume: the first step may add entries of its own, and back() would then be
  // another routine.
  const RoutineId id = entries_.back().id;
  Resume(h);
  if (depth_ == 0) Reap();
  return id;
}

void Scheduler::Add(Routine::Handle h, bool owned) { entries_.push_back({h, nextId_++, owned, false}); }

void Scheduler::Resume(Routine::Handle h) {
  auto& p = h.promise();
  p.wait = Routine::Wait::None;
  p.condition = nullptr;
  ++depth_;
  h.resume();
  --depth_;
  if (p.error) {
    std::string what = "unknown exception";
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    p.error = nullptr;
    if (Engine::Exists()) Engine::Get().log().Error("routine ended by an exception: " + what);
  }
  // An exception also ends in done, so a waiting parent carries on and never sees it. Keep this
  // call last: the resumed parent destroys its child's frame, and p with it.
  if (p.done) OnFinished(h);
}

void Scheduler::OnFinished(Routine::Handle h) {
  auto waiter = std::exchange(h.promise().waiter, {});
  for (auto& e : entries_) {
    if (e.h == h) e.stopped = true;
  }
  if (waiter) {
    bool waiterLive =
        std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.h == waiter && !e.stopped; });
    if (waiterLive) Resume(waiter);
  }
}

void Scheduler::MarkStopped(Routine::Handle h) {
  for (auto& e : entries_) {
    if (e.h == h && !e.stopped) {
      e.stopped = true;
      // The routine it waits on goes with it.
      for (auto& c : entries_) {
        // The stopped test comes first because a finished child's frame may already be destroyed.
        if (!c.stopped && c.h.promise().waiter == h) MarkStopped(c.h);
      }
    }
  }
}

void Scheduler::Stop(RoutineId id) {
  for (auto& e : entries_) {
    if (e.id == id && !e.stopped) MarkStopped(e.h);
  }
  if (depth_ == 0) Reap();
}

void Scheduler::StopAll() {
  for (auto& e : entries_) e.stopped = true;
  if (depth_ == 0) Reap();
}

void Scheduler::Reap() {
  std::vector<Routine::Handle> destroy;
  std::erase_if(entries_, [&](const Entry& e) {
    if (!e.stopped) return false;
    // A child's frame belongs to its parent's ChildAwaiter; destroying it here too would free it
    // twice.
    if (e.owned) destroy.push_back(e.h);
    return true;
  });
  // Destroying a parent frame destroys the child routine it awaited.
  for (auto h : destroy) h.destroy();
}

bool Scheduler::Live(Routine::Handle h) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.h == h && !e.stopped; });
}

void Scheduler::Tick() {
  const uint64_t frame = clock_.Frame();
  const double now = clock_.TimeExact();
  // Entries added during the pass have already run their first step and wait for the next Tick.
  const size_t n = entries_.size();
  // A condition may start or stop routines; the list is only tidied after the pass.
  ++depth_;
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    // A copy, because a resumed routine may add entries and reallocate the vector.
    const Entry e = entries_[i];
    if (e.stopped) continue;
    auto& p = e.h.promise();
    if (p.done || p.wakeFrame > frame) continue;
    bool due = false;
    switch (p.wait) {
      case Routine::Wait::Frame:
        due = true;
        break;
      case Routine::Wait::Time:
        due = now + kTimeEpsilon >= p.wakeTime;
        break;
      case Routine::Wait::Condition:
        due = !p.condition || p.condition();
        break;
      case Routine::Wait::Child:
      case Routine::Wait::None:
        due = false;
        break;
    }
    if (due) Resume(e.h);
  }
  --depth_;
  if (depth_ == 0) Reap();
}

double Scheduler::IdleFor() const {
  double idle = std::numeric_limits<double>::infinity();
  const double now = clock_.TimeExact();
  for (const Entry& e : entries_) {
    if (e.stopped) continue;
    const auto& p = e.h.promise();
    if (p.done) continue;
    switch (p.wait) {
      case Routine::Wait::Time:
        // Takes off the same epsilon as Tick, so both agree on when a wait is due: with wakeTime
        // 2.5 and now 2.0 the result is 0.499999.
        idle = std::min(idle, std::max(0.0, p.wakeTime - kTimeEpsilon - now));
        break;
      case Routine::Wait::Child:
        break;  // the child is listed too
      case Routine::Wait::Frame:
      case Routine::Wait::Condition:
      case Routine::Wait::None:
        return 0.0;
    }
  }
  return idle;
}

// A parent waiting on a child counts once, since the child's entry is not owned.
size_t Scheduler::Count() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped && e.owned; }));
}

}  // namespace engine
