// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "support/TestEngine.h"

namespace {

using engine::NextFrame;
using engine::Routine;
using engine::Seconds;

// Checks how coroutines run on a component: the first part runs inside StartRoutine, and each
// later part runs in a frame. Small routines write to a log or a counter through pointers given as
// arguments, and the tests advance frames with Step() and compare what was written. Those pointers
// are used after the starting call has returned, so their targets must outlive the routine. The
// same host component, made new for each test, owns most routines, and its count shows when they
// have ended.
class RoutineTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host = world().CreateObject("Host")->AddComponent<engine::Component>();
  }
  uint64_t Frame() { return engine().clock().Frame(); }
  engine::Component* host = nullptr;
  std::vector<std::string> log;
};

Routine Steps(std::vector<std::string>* log, engine::Clock* clock) {
  log->push_back("a@" + std::to_string(clock->Frame()));
  co_await NextFrame{};
  log->push_back("b@" + std::to_string(clock->Frame()));
  co_await NextFrame{};
  log->push_back("c@" + std::to_string(clock->Frame()));
}

TEST_F(RoutineTest, FirstStepAtOnceThenOneStepPerFrame) {
  host->StartRoutine(Steps(&log, &engine().clock()));
  EXPECT_EQ(log, (std::vector<std::string>{"a@0"}));
  Step();
  Step();
  // The routine ended in the second frame, so this one must add nothing.
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
  EXPECT_EQ(host->RoutineCount(), 0u);
}

// Started during a frame, the routine's next step is the next frame, not a
// later pass of the same one.
struct StartsInUpdate : engine::Component {
  std::vector<std::string>* log = nullptr;
  bool once = false;
  void Update() override {
    if (once) return;
    once = true;
    StartRoutine(Steps(log, &engine().clock()));
  }
};

TEST_F(RoutineTest, StartedInUpdateResumesNextFrame) {
  // Update first runs in Step(), so the log pointer is set in time even though the component
  // already exists.
  world().CreateObject("U")->AddComponent<StartsInUpdate>()->log = &log;
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a@1"}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@2"}));
}

Routine WaitSeconds(float s, std::vector<double>* woke, engine::Clock* clock) {
  co_await Seconds{s};
  woke->push_back(clock->TimeExact());
}

// The one-second wait ends on the fourth step of 0.25, at 1.0, and not after the third. The wait
// of zero still gives up its turn once and wakes at 0.25.
TEST_F(RoutineTest, SecondsWaitsGameTime) {
  std::vector<double> woke;
  host->StartRoutine(WaitSeconds(1.0f, &woke, &engine().clock()));
  host->StartRoutine(WaitSeconds(0.0f, &woke, &engine().clock()));  // still a frame
  EXPECT_TRUE(woke.empty());
  Step(0.25f);
  ASSERT_EQ(woke.size(), 1u);
  EXPECT_DOUBLE_EQ(woke[0], 0.25);
  Step(0.25f, 2);
  EXPECT_EQ(woke.size(), 1u);
  Step(0.25f);
  ASSERT_EQ(woke.size(), 2u);
  EXPECT_DOUBLE_EQ(woke[1], 1.0);
  // Sixty frames of 1/60 s make one second despite rounding.
  host->StartRoutine(WaitSeconds(1.0f, &woke, &engine().clock()));
  // After 59 steps the wait must still hold; the sixtieth has to end it even if the rounded sum
  // falls slightly short of one second.
  Step(1.0f / 60.0f, 59);
  EXPECT_EQ(woke.size(), 2u);
  Step(1.0f / 60.0f);
  EXPECT_EQ(woke.size(), 3u);
}

Routine Child(std::vector<std::string>* log, int frames) {
  log->push_back("child start");
  for (int i = 0; i < frames; ++i) co_await NextFrame{};
  log->push_back("child end");
}

Routine Parent(std::vector<std::string>* log, int childFrames, engine::Clock* clock) {
  log->push_back("parent start");
  co_await Child(log, childFrames);
  log->push_back("parent resumed@" + std::to_string(clock->Frame()));
}

// The child's two waits end in frame 2, and the parent goes on in that same frame without losing
// one.
TEST_F(RoutineTest, AwaitingAChildRunsItAtOnceAndResumesWhenItEnds) {
  host->StartRoutine(Parent(&log, 2, &engine().clock()));
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
  Step();
  EXPECT_EQ(log.size(), 2u);
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent resumed@2"}));
  EXPECT_EQ(host->RoutineCount(), 0u);

  log.clear();
  host->StartRoutine(Parent(&log, 0, &engine().clock()));  // a child that never suspends
  // No step was taken since the first part, so the clock still reads 2 and everything ran inside
  // StartRoutine.
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent resumed@2"}));
}

TEST_F(RoutineTest, StoppingAParentEndsTheChildItAwaits) {
  auto id = host->StartRoutine(Parent(&log, 5, &engine().clock()));
  Step();
  host->StopRoutine(id);
  // Six steps are more than the child's five waits, so a child left running would have written its
  // end by now.
  Step(0.25f, 6);
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
  EXPECT_EQ(host->RoutineCount(), 0u);
}

// Counts before it waits, so the number is already 1 when StartRoutine returns.
Routine Counter(int* n) {
  for (;;) {
    ++*n;
    co_await NextFrame{};
  }
}

Routine StopsEverything(engine::Component* c, std::vector<std::string>* log, bool thenAwait) {
  co_await NextFrame{};
  c->StopAllRoutines();
  log->push_back("after stop");  // the current step still finishes
  if (thenAwait) co_await Child(log, 3);
  co_await NextFrame{};
  log->push_back("never");
}

// Each counter reaches 1 when started. In the next frame the first one ticks to 2, then the
// stopper runs, and the last, though due in the same frame, must stay at 1. The second round has
// the stopped routine await a child, which must not bring it back to life.
TEST_F(RoutineTest, StopAllFromInsideARoutine) {
  for (bool thenAwait : {false, true}) {
    log.clear();
    int before = 0, after = 0;
    host->StartRoutine(Counter(&before));
    host->StartRoutine(StopsEverything(host, &log, thenAwait));
    host->StartRoutine(Counter(&after));  // ticks after the stopper in the same frame
    Step();
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1) << "a stopped routine must not take its step in the same frame";
    Step(0.25f, 5);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(host->RoutineCount(), 0u);
    // A child awaited after the stop never runs on.
    for (const auto& line : log) {
      EXPECT_NE(line, "never");
      EXPECT_NE(line, "child end");
    }
  }
}

TEST_F(RoutineTest, DisablingOrDeactivatingStopsRoutines) {
  int n = 0;
  host->StartRoutine(Counter(&n));
  host->SetEnabled(false);
  Step();
  EXPECT_EQ(host->RoutineCount(), 0u);
  host->SetEnabled(true);
  host->StartRoutine(Counter(&n));
  host->object().SetActive(false);
  Step();
  // One count from each start: both were stopped before a frame could add another.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(host->RoutineCount(), 0u);
}

Routine Throws() {
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
  int n = 0;
  host->StartRoutine(Throws());
  host->StartRoutine(Counter(&n));
  Step();
  Step();
  // One count at the start and one in each of two frames. The throwing routine was started first,
  // so its failure must not keep the others from their turn.
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(engine().log().Contains("boom"));
  EXPECT_EQ(host->RoutineCount(), 1u);
}

}  // namespace
