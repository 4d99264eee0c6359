// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "support/Expect.h"
#include "support/TestEngine.h"

namespace {

// Pins down how objects and components behave over a run of frames: the order of lifecycle calls,
// delayed destruction, searches, delayed calls and transforms through parents. Recorder components
// append "name.Call" to one global list, which the fixture empties before each test, so whole
// sequences can be compared at once. Most tests make objects, advance the engine with Step() and
// then look at that list, at the world or at what an Invoker noted.
std::vector<std::string> g_calls;

struct Recorder : engine::Component {
  explicit Recorder(std::string name) : id(std::move(name)) {}
  std::string id;
  void Awake() override { g_calls.push_back(id + ".Awake"); }
  void Start() override { g_calls.push_back(id + ".Start"); }
  void Update() override { g_calls.push_back(id + ".Update"); }
  void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
  void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

class ObjectTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    // Emptied first, so that entries left by the previous test's teardown cannot appear in this
    // one.
    g_calls.clear();
    EngineTest::SetUp();
  }
  // The id names both the object and its recorder. Awake has already been recorded when this
  // returns.
  Recorder* Make(const std::string& id, engine::Object* parent = nullptr) {
    return world().CreateObject(id, parent)->AddComponent<Recorder>(id);
  }
};

TEST_F(ObjectTest, LifecycleOrder) {
  auto* a = Make("A");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.Awake"}));  // before any frame
  Step();
  Step();
  a->object().Destroy();
  EXPECT_EQ(g_calls.back(), "A.LateUpdate");  // destroy waits for the end of the frame
  Step();
  // Two full frames plus the one in which the object ends: Start appears once, and the third frame
  // adds only OnDestroy, with no Update before it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.Awake", "A.Start", "A.Update", "A.LateUpdate", "A.Update",
                                               "A.LateUpdate", "A.OnDestroy"}));
  g_calls.clear();
  Step();
  EXPECT_TRUE(g_calls.empty());
}

// A component made during a frame starts just before its own first frame.
struct Spawner : engine::Component {
  void Update() override {
    if (done) return;
    done = true;
    world().CreateObject("Late")->AddComponent<Recorder>("Late");
  }
  bool done = false;
};

// The first frame may give the new component only its Awake, which runs inside AddComponent. Its
// Start, Update and LateUpdate all belong to the second frame.
TEST_F(ObjectTest, ComponentMadeMidFrameStartsNextFrame) {
  world().CreateObject("S")->AddComponent<Spawner>();
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Late.Awake"}));
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Late.Awake", "Late.Start", "Late.Update", "Late.LateUpdate"}));
}

TEST_F(ObjectTest, DestroyTakesTheChildrenAtTheEndOfTheFrame) {
  auto* root = Make("Root");
  auto* child = Make("Child", &root->object());
  Make("Grandchild", &child->object());
  Make("Other");
  Step();
  g_calls.clear();
  root->object().Destroy();
  EXPECT_EQ(world().Find("Child"), nullptr);  // gone from searches at once
  EXPECT_EQ(world().Roots().size(), 2u);      // but still there until the frame ends
  Step();
  EXPECT_EQ(world().Roots().size(), 1u);
  EXPECT_EQ(world().FindAny("Grandchild"), nullptr);
  EXPECT_NE(world().Find("Other"), nullptr);
  std::vector<std::string> destroyed;
  // Other calls made in the last frame, such as those of "Other", are left out, so only the order
  // of destruction is compared: children before their parents.
  for (const auto& c : g_calls) {
    if (c.find("OnDestroy") != std::string::npos) destroyed.push_back(c);
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"Grandchild.OnDestroy", "Child.OnDestroy", "Root.OnDestroy"}));
}

TEST_F(ObjectTest, FindSkipsInactiveObjectsAndFindsTags) {
  auto* a = world().CreateObject("A");
  auto* b = world().CreateObject("B", a);
  b->SetTag("Star");
  world().CreateObject("C")->SetTag("Star");
  EXPECT_EQ(world().Find("B"), b);
  EXPECT_EQ(a->FindChild("B"), b);
  EXPECT_EQ(world().FindAllWithTag("Star").size(), 2u);
  // B itself stays active; switching off its parent is enough to hide it from Find and the tag
  // search. FindAny still sees it.
  a->SetActive(false);
  EXPECT_EQ(world().Find("B"), nullptr);
  EXPECT_EQ(world().FindAny("B"), b);
  EXPECT_EQ(world().FindAllWithTag("Star").size(), 1u);
}

struct Invoker : engine::Component {
  std::vector<std::pair<std::string, double>> fired;
  void Awake() override {
    for (const char* n : {"A", "B", "C"}) {
      // Capturing the bare pointer is fine because n points to a string literal, which lives for
      // the whole program.
      Register(n, [this, n] { fired.emplace_back(n, engine().clock().TimeExact()); });
    }
    Register("CancelC", [this] {
      fired.emplace_back("CancelC", engine().clock().TimeExact());
      CancelInvoke("C");
    });
  }
};

// With steps of 0.25, A fires on the second at 0.5. B is cancelled before its time at 0.75, and C
// fires on the fourth at 1.0. These times are exact in binary, so they can be compared without a
// tolerance.
TEST_F(ObjectTest, InvokeFiresAfterTheDelayAndCancelStopsIt) {
  auto* inv = world().CreateObject("I")->AddComponent<Invoker>();
  inv->Invoke("A", 0.5f);
  inv->Invoke("B", 0.75f);
  inv->Invoke("C", 1.0f);
  Step(0.25f);
  EXPECT_TRUE(inv->fired.empty());
  Step(0.25f);
  ASSERT_EQ(inv->fired.size(), 1u);
  EXPECT_EQ(inv->fired[0].first, "A");
  EXPECT_DOUBLE_EQ(inv->fired[0].second, 0.5);
  EXPECT_TRUE(inv->IsInvoking("B"));
  inv->CancelInvoke("B");
  EXPECT_FALSE(inv->IsInvoking("B"));
  Step(0.25f, 2);
  ASSERT_EQ(inv->fired.size(), 2u);
  EXPECT_EQ(inv->fired[1].first, "C");
  inv->Invoke("A", 0.25f);
  inv->Invoke("B", 0.25f);
  // Without a name it cancels every pending call, so four more steps leave the count at two.
  inv->CancelInvoke();
  Step(0.25f, 4);
  EXPECT_EQ(inv->fired.size(), 2u);
}

// Both calls fall due in the same step. The one asked for first runs first and removes the other,
// so due calls must be checked again just before they fire, not gathered and run blindly.
TEST_F(ObjectTest, ACallCanCancelAnotherDueInTheSameFrame) {
  auto* inv = world().CreateObject("I")->AddComponent<Invoker>();
  inv->Invoke("CancelC", 0.25f);
  inv->Invoke("C", 0.25f);
  Step(0.25f);
  ASSERT_EQ(inv->fired.size(), 1u);
  EXPECT_EQ(inv->fired[0].first, "CancelC");
}

TEST_F(ObjectTest, DelayedCallsDieWithTheirObject) {
  int calls = 0;
  auto* parent = world().CreateObject("P");
  auto* inv = world().CreateObject("I", parent)->AddComponent<Invoker>();
  inv->Register("Z", [&calls] { ++calls; });
  inv->Invoke("Z", 0.5f);
  // Only the parent is destroyed; the pending call belongs to its child and must go as well.
  parent->Destroy();
  Step(0.25f, 4);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(world().FindAny("I"), nullptr);
}

using testutil::ExpectNear;

// B's local (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0). C
// inherits two quarter turns and the scale of 2, so its (1, 0, 0) becomes (-2, 0, 0) from B, which
// is (8, 2, 0). Its scale is 2 * 1 * 0.5 = 1.
TEST_F(ObjectTest, WorldTransformThroughAParentChain) {
  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  auto* a = world().CreateObject("A");
  a->SetLocalPosition({10, 0, 0});
  a->SetLocalRotation(quarter);
  a->SetLocalScale({2, 2, 2});
  auto* b = world().CreateObject("B", a);
  b->SetLocalPosition({1, 0, 0});  // along A's x, which points up in the world, doubled
  b->SetLocalRotation(quarter);
  auto* c = world().CreateObject("C", b);
  c->SetLocalPosition({1, 0, 0});
  c->SetLocalScale({0.5f, 0.5f, 0.5f});

  ExpectNear(b->Position(), {10, 2, 0});
  ExpectNear(c->Position(), {8, 2, 0});
  EXPECT_NEAR(glm::degrees(glm::angle(c->Rotation())), 180.0f, 1e-3f);
  ExpectNear(c->LossyScale(), {1, 1, 1});

  // Setting world terms writes the matching local ones.
  c->SetPosition({0, 0, 0});
  ExpectNear(c->Position(), {0, 0, 0});
  // Undoing B's pose turns the world origin into the local point (5, 1, 0).
  ExpectNear(c->LocalPosition(), b->InverseTransformPoint({0, 0, 0}));
  c->SetRotation(glm::quat(1, 0, 0, 0));
  EXPECT_NEAR(glm::angle(c->Rotation()), 0.0f, 1e-3f);

  // Re-parenting keeps the world pose by default.
  c->SetParent(nullptr);
  ExpectNear(c->Position(), {0, 0, 0});
  // The local scale was 0.5 under a parent scale of 2, so it has to be rewritten as 1 for the
  // world scale to stay.
  ExpectNear(c->LossyScale(), {1, 1, 1});
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(b->ChildCount(), 0u);
}

}  // namespace
