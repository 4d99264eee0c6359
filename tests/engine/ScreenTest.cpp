// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "support/TestEngine.h"

namespace {

using engine::NextFrame;
using engine::Routine;

// Checks how screens are loaded, replaced and built from layout files, on a small set of assets
// written to a temporary folder. The screen "First" is made by a function and "Second" by a JSON
// layout, so both ways are covered. Routines and delayed calls add to three global counters, which
// show whether something ran on after its screen was gone. Mark, a component registered by name,
// shows which settings reached a component and whether its Awake ran only after the whole tree was
// built.
int g_ticks = 0;    // frames counted by routines of screen objects
int g_invokes = 0;  // delayed calls that fired
int g_kept = 0;     // frames counted by a persistent object's routine

// Waits before it counts, so the number equals the frames it has run in and starts at 0.
Routine Count(int* n) {
  for (;;) {
    co_await NextFrame{};
    ++*n;
  }
}

// A small registered type: reads one setting and, in Awake, looks for a
// sibling named in another, to show Awake waits for the whole tree.
struct Mark : engine::Component {
  int value = 0;
  std::string peer;
  bool peerFoundInAwake = false;
  // A missing key keeps the present value, so applying settings again changes only the keys they
  // hold.
  void Configure(const nlohmann::json& s) override {
    Component::Configure(s);
    value = s.value("value", value);
    peer = s.value("peer", peer);
  }
  void Awake() override {
    // FindAny is needed because the peer, "Leaf" in the test layout, is inactive and Find would
    // skip it.
    if (!peer.empty()) peerFoundInAwake = world().FindAny(peer) != nullptr;
  }
};

void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class ScreenTest : public testutil::EngineTest {
 protected:
  // The files are written before Restart(), which is called here in place of the base SetUp(). The
  // Mark type and the "First" screen are registered after it, before any test loads a screen.
  void SetUp() override {
    g_ticks = g_invokes = g_kept = 0;
    assetDir_ = assets_.path();
    Write(assetDir_ / "build-order.json", R"({"screens": ["First", "Second"]})");
    Write(assetDir_ / "screens/Second.json", R"({"objects": [
      {"name": "Board", "position": [1, 2, 3], "scale": 2, "rotation": 90,
       "components": [{"type": "Mark", "value": 7, "peer": "Leaf"}],
       "children": [
         {"name": "Branch", "tag": "Wood", "children": [{"name": "Leaf", "active": false}]},
         {"template": "Piece", "name": "PieceA", "settings": {"Mark": {"value": 42}}},
         {"template": "Piece"}
       ]}
    ]})");
    Write(assetDir_ / "templates/Piece.json",
          R"({"name": "Piece", "tag": "Piece", "components": [{"type": "Mark", "value": 1}],
              "children": [{"name": "Shadow"}]})");
    // The number given as a name makes this template malformed, while the rest of it is valid.
    Write(assetDir_ / "templates/Broken.json", R"({"name": 5, "components": [{"type": "Mark"}]})");
    Restart();
    world().registry().Register<Mark>("Mark");
    world().RegisterScreen("First", [](engine::World& w) {
      auto* c = w.CreateObject("Timer")->AddComponent<engine::Component>();
      c->Register("Ping", [] { ++g_invokes; });
      c->Invoke("Ping", 1.0f);
      c->StartRoutine(Count(&g_ticks));
    });
    ASSERT_TRUE(world().LoadBuildOrder());
  }
  testutil::TempDir assets_;
};

TEST_F(ScreenTest, LoadingEndsTheOldScreenAtTheEndOfTheFrameAndKeepsPersistentObjects) {
  ASSERT_TRUE(world().LoadScreenNow("First"));
  auto* keeper = world().CreateObject("Keeper");
  keeper->SetPersistent(true);
  keeper->AddComponent<engine::Component>()->StartRoutine(Count(&g_kept));
  Step();
  EXPECT_EQ(g_ticks, 1);

  // The index counts from 0 in the build order, so 1 means "Second".
  ASSERT_TRUE(world().LoadScreen(1));
  EXPECT_EQ(world().CurrentScreen(), "First");  // not yet
  EXPECT_NE(world().Find("Timer"), nullptr);
  Step();
  EXPECT_EQ(world().CurrentScreen(), "Second");
  EXPECT_EQ(world().CurrentScreenIndex(), 1);
  EXPECT_EQ(g_ticks, 2);  // the old routine had its last frame
  EXPECT_EQ(world().Find("Timer"), nullptr);
  Step(0.25f, 8);
  EXPECT_EQ(g_ticks, 2);
  EXPECT_EQ(g_invokes, 0);  // due at 1 s, after the screen went
  EXPECT_EQ(world().Find("Keeper"), keeper);
  // One frame before the load, the frame of the load itself and eight after it: the persistent
  // object's routine missed none.
  EXPECT_EQ(g_kept, 10);

  // A persistent object asked to go before a load made outside a frame goes too.
  keeper->Destroy();
  ASSERT_TRUE(world().LoadScreenNow("First"));
  // Only "Timer" is left, so the keeper was removed although no frame ran between its Destroy()
  // and the load.
  EXPECT_EQ(world().Roots().size(), 1u);
  EXPECT_NE(world().Find("Timer"), nullptr);
}

TEST_F(ScreenTest, ASecondLoadInOneFrameWinsAndIsLogged) {
  ASSERT_TRUE(world().LoadScreenNow("First"));
  ASSERT_TRUE(world().LoadScreen("Second"));
  ASSERT_TRUE(world().LoadScreen("Second"));  // the same again is no conflict
  EXPECT_FALSE(engine().log().Contains("replaces"));
  ASSERT_TRUE(world().LoadScreen("First"));
  Step();
  EXPECT_EQ(world().CurrentScreen(), "First");
  // Only a load of a different screen is reported; asking for "Second" twice left the log without
  // such a line.
  EXPECT_TRUE(engine().log().Contains("\"First\" replaces the pending load of \"Second\""));
}

TEST_F(ScreenTest, AnUnknownScreenLogsAnErrorAndKeepsTheCurrentOne) {
  ASSERT_TRUE(world().LoadScreenNow("First"));
  EXPECT_FALSE(world().LoadScreen("Nowhere"));
  EXPECT_FALSE(world().LoadScreen(5));
  // Seen from the screens folder this path leads to build-order.json, which does exist, so the
  // name has to be refused for its form and not because a file is missing.
  EXPECT_FALSE(world().LoadScreen("../build-order"));
  Step();
  EXPECT_EQ(world().CurrentScreen(), "First");
  EXPECT_NE(world().Find("Timer"), nullptr);
  // The screen's routine took its turn as usual, so the failed loads did not disturb it.
  EXPECT_EQ(g_ticks, 1);
  EXPECT_TRUE(engine().log().Contains("cannot load \"Nowhere\""));
  bool error = false;
  for (const auto& line : engine().log().Lines()) {
    if (line.text.find("Nowhere") != std::string::npos) error = line.level == engine::LogLevel::Error;
  }
  EXPECT_TRUE(error);
}

// A single number as "scale" applies to all three axes, and a single number as "rotation" is an
// angle in degrees.
TEST_F(ScreenTest, LayoutBuildsTreesTemplatesAndSettings) {
  ASSERT_TRUE(world().LoadScreenNow("Second"));
  auto* board = world().Find("Board");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->LocalPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(board->LocalScale(), glm::vec3(2, 2, 2));
  EXPECT_NEAR(glm::degrees(glm::angle(board->LocalRotation())), 90.0f, 1e-3f);
  auto* mark = board->GetComponent<Mark>();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->value, 7);
  EXPECT_EQ(mark->TypeName(), "Mark");
  EXPECT_TRUE(mark->peerFoundInAwake);  // the leaf was built before any Awake ran

  EXPECT_EQ(world().Find("Leaf"), nullptr);  // inactive
  // The path goes through "Branch" and finds the leaf although it is inactive.
  EXPECT_NE(board->FindChild("Branch/Leaf"), nullptr);
  EXPECT_EQ(world().FindAllWithTag("Wood").size(), 1u);

  auto* a = board->FindChild("PieceA");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetComponent<Mark>()->value, 42);  // the instance's settings win
  EXPECT_NE(a->FindChild("Shadow"), nullptr);
  auto* b = board->FindChild("Piece");
  ASSERT_NE(b, nullptr);
  // The second copy keeps the template's own name and value, so the settings given to "PieceA" did
  // not leak into the template.
  EXPECT_EQ(b->GetComponent<Mark>()->value, 1);
  // Counts the two copies from the layout; the one made by Instantiate comes later.
  EXPECT_EQ(world().FindAllWithTag("Piece").size(), 2u);

  auto* made = world().Instantiate("Piece", board);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Parent(), board);
  EXPECT_EQ(world().Instantiate("Missing"), nullptr);
  EXPECT_TRUE(engine().log().Contains("no template \"Missing\""));
}

TEST_F(ScreenTest, AMalformedTemplateIsLoggedAndLeavesNothingBehind) {
  ASSERT_TRUE(world().LoadScreenNow("Second"));
  const size_t roots = world().Roots().size();
  EXPECT_EQ(world().Instantiate("Broken"), nullptr);
  EXPECT_TRUE(engine().log().Contains("Broken"));
  // The object begun for the broken template must not stay in the world as a half-built root.
  EXPECT_EQ(world().Roots().size(), roots);
  // Later trees still wake up.
  auto* made = world().Instantiate("Piece");
  ASSERT_NE(made, nullptr);
  struct Probe : engine::Component {
    bool awake = false;
    void Awake() override { awake = true; }
  };
  // Awake must run inside AddComponent again. If the failed build left the world still holding
  // Awake back for a tree, this would be false.
  EXPECT_TRUE(made->AddComponent<Probe>()->awake);
  Step();
}

TEST_F(ScreenTest, RepeatsAndLayoutTemplatesBuildAsIfWrittenOut) {
  // "${v}" is the whole value, so Mark receives the number 10 and not the text "10", which it
  // could not read as an int. The misspelt variable and the camera entry beside a camera object
  // are there for the log checks at the end; neither stops the screen from loading.
  Write(assetDir_ / "screens/Rows.json", R"({"camera": {"size": 5},
    "templates": {"Cell": {"name": "Cell", "components": [{"type": "Mark", "value": "${v}"}],
                           "children": [{"name": "Dot${v}"}]}},
    "objects": [
      {"name": "Eye", "components": [{"type": "Camera", "main": true}]},
      {"name": "Row${r}", "repeat": [{"r": 1}, {"r": 2}], "children": [
        {"template": "Cell", "name": "Cell${r}-${v}", "repeat": [{"v": 10}, {"v": 20}]},
        {"template": "Piece", "name": "P${r}", "settings": {"Mark": {"value": "${r}"}}}]},
      {"name": "Odd${nothing}"}]})");
  // The layout names this type, so it must be registered before the screen is loaded.
  world().registry().Register<engine::Camera>("Camera");
  ASSERT_TRUE(world().LoadScreenNow("Rows"));
  auto named = [](std::string text, int n) { return text.append(std::to_string(n)); };
  for (int r = 1; r <= 2; ++r) {
    auto* row = world().Find(named("Row", r));
    ASSERT_NE(row, nullptr);
    // Two copies of the cell and one piece: the copies take the place of the entry that repeats,
    // ahead of what follows it.
    ASSERT_EQ(row->Children().size(), 3u);  // in the order written
    for (int k = 0; k < 2; ++k) {
      const int v = 10 * (k + 1);
      auto* cell = row->Children()[k].get();
      EXPECT_EQ(cell->Name(), named(named("Cell", r).append("-"), v));
      EXPECT_EQ(cell->GetComponent<Mark>()->value, v);
      EXPECT_NE(cell->FindChild(named("Dot", v)), nullptr);
    }
    auto* piece = row->Children()[2].get();
    EXPECT_EQ(piece->Name(), named("P", r));
    EXPECT_EQ(piece->GetComponent<Mark>()->value, r);  // a file template, with settings from the copy
  }
  EXPECT_NE(world().Find("Odd${nothing}"), nullptr);
  EXPECT_TRUE(engine().log().Contains("no variable \"nothing\""));
  EXPECT_TRUE(engine().log().Contains("has a camera object, so its \"camera\" entry is not used"));
}

// An int read of a float beyond the int range is undefined; such a number in a
// layout, a template or a built description reads as the nearest int.
TEST_F(ScreenTest, NumbersBeyondTheIntRangeReadAsTheNearestInt) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // The fourth value lies just below the lowest int. The long row of digits fits no 64-bit
  // integer, so the JSON parser reads it as a floating-point number. A fraction within the range
  // is cut off, so 2.5 reads as 2.
  const std::pair<const char*, int> cases[] = {
      {"1e300", kMax},
      {"-1e300", kMin},
      {"3e9", kMax},
      {"-2147483649.5", kMin},
      {"301111111111111111111111111111111111111111", kMax},
      {"2.5", 2},
      {"-7", -7},
  };
  for (const auto& [number, expected] : cases) {
    SCOPED_TRACE(number);
    const std::string mark = std::string(R"({"type": "Mark", "value": )") + number + "}";
    // Each number gets a template file of its own, while the screen file is rewritten in every
    // round and must be read afresh for its value to match.
    Write(assetDir_ / ("templates/Huge" + std::string(number) + ".json"),
          R"({"name": "Huge", "components": [)" + mark + "]}");
    Write(assetDir_ / "screens/Huge.json", R"({"objects": [{"name": "Laid", "components": [)" + mark + "]}]}");
    ASSERT_TRUE(world().LoadScreenNow("Huge"));
    const auto* laid = world().Find("Laid");
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->GetComponent<Mark>()->value, expected);
    const auto* made = world().Instantiate("Huge" + std::string(number));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponent<Mark>()->value, expected);
    // The third way in, a description built directly from JSON without a file, has to follow the
    // same rule.
    const auto* built = world().Build(nlohmann::json::parse(R"({"components": [)" + mark + "]}"));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetComponent<Mark>()->value, expected);
  }
}

}  // namespace
