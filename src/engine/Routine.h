// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Scheduler;

// Awaitables inside a routine.
struct NextFrame {};
struct Seconds {
  float s;
};
struct Until {
  std::function<bool()> condition;  // checked once per frame
};

// A routine: a C++20 coroutine run by a Scheduler. Started, it runs its first
// step at once and then one step per frame until it returns.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class Wait { None, Frame, Time, Child, Condition };

  struct promise_type {
    Scheduler* scheduler = nullptr;
    Wait wait = Wait::None;
    uint64_t wakeFrame = 0;  // resume no earlier than this frame
    double wakeTime = 0.0;   // for Wait::Time
    std::function<bool()> condition;
    std::coroutine_handle<promise_type> waiter;  // parent waiting on this one
    bool done = false;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(Handle) noexcept {}
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept {
      done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct FrameAwaiter {
      promise_type& p;
      bool await_ready() { return false; }
      void await_suspend(Handle);
      void await_resume() {}
    };
    struct TimeAwaiter {
      promise_type& p;
      float seconds;
      bool await_ready() { return false; }
      void await_suspend(Handle);
      void await_resume() {}
    };
    struct ConditionAwaiter {
      promise_type& p;
      std::function<bool()> condition;
      bool await_ready() { return condition && condition(); }
      void await_suspend(Handle);
      void await_resume() {}
    };
    struct ChildAwaiter {
      promise_type& p;
      Handle child;  // owned: the child's frame lives as long as the wait
      ChildAwaiter(promise_type& parent, Handle h) : p(parent), child(h) {}
      ChildAwaiter(ChildAwaiter&& o) noexcept : p(o.p), child(std::exchange(o.child, {})) {}
      ChildAwaiter(const ChildAwaiter&) = delete;
      ~ChildAwaiter() {
        if (child) child.destroy();
      }
      bool await_ready();
      void await_suspend(Handle);
      void await_resume() {}
    };
    FrameAwaiter await_transform(NextFrame) { return {*this}; }
    TimeAwaiter await_transform(Seconds s) { return {*this, s.s}; }
    ConditionAwaiter await_transform(Until u) { return {*this, std::move(u.condition)}; }
    ChildAwaiter await_transform(Routine child) { return ChildAwaiter(*this, child.Release()); }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(h_); }
  bool Done() const { return !h_ || h_.promise().done; }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  void Reset();
  Handle h_;
};

using RoutineId = uint64_t;

// Runs routines, one step per frame each. Owned by a component; stopping it
// (the component, its object or its screen going) ends every routine.
class Clock;

class Scheduler {
 public:
  explicit Scheduler(const Clock& clock) : clock_(clock) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Takes the routine and runs its first step now.
  RoutineId Start(Routine routine);
  void Stop(RoutineId id);
  void StopAll();
  // Advances every routine that is due this frame.
  void Tick();
  size_t Count() const;
  // Game seconds until a routine next wants to run (0: next frame; infinity: none waits).
  double IdleFor() const;

 private:
  friend struct Routine::promise_type;
  struct Entry {
    Routine::Handle h;
    RoutineId id;
    bool owned;  // top-level: destroyed by the scheduler
    bool stopped;
  };
  void Add(Routine::Handle h, bool owned);
  bool Live(Routine::Handle h) const;
  void Resume(Routine::Handle h);
  void Reap();
  void MarkStopped(Routine::Handle h);
  void OnFinished(Routine::Handle h);

  std::vector<Entry> entries_;
  RoutineId nextId_ = 1;
  int depth_ = 0;  // >0 while a routine step runs
  const Clock& clock_;
};

}  // namespace engine
