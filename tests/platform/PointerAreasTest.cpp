// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "PlatformSupport.h"
#include "engine/Areas.h"
#include "engine/Camera.h"
#include "engine/Input.h"

using engine::TouchPhase;
using platform_test::AppWith;
using platform_test::Picture;
using platform_test::Solid;

namespace {

// Records what its object hears, and follows the pointer while dragged.
struct Recorder : engine::Component {
  std::vector<std::string> heard;
  bool follow = false;
  void OnPointerDown(const engine::PointerEvent&) override { heard.push_back("down"); }
  void OnPointerDrag(const engine::PointerEvent& e) override {
    heard.push_back("drag");
    if (follow) object().SetPosition({e.world.x, e.world.y, object().Position().z});
  }
  void OnPointerUp(const engine::PointerEvent&) override { heard.push_back("up"); }
  void OnOverlapEnter(engine::Object& o) override { heard.push_back("enter " + o.Name()); }
  void OnOverlapExit(engine::Object& o) override { heard.push_back("exit " + o.Name()); }
  size_t Count(const std::string& what) const {
    return static_cast<size_t>(std::count(heard.begin(), heard.end(), what));
  }
};

Recorder* Piece(engine::TestApp& t, engine::World& w, const std::string& name, glm::vec3 pos, int px = 100) {
  auto* o = Picture(w, name, Solid(t, px, px, {200, 0, 0, 255}), pos);
  o->AddComponent<engine::BoxArea>();  // fits the picture
  return o->AddComponent<Recorder>();
}

// World (x, y) under a size-5 camera on 1024 × 768 in design pixels.
glm::vec2 Design(float x, float y) { return {1024.0f + x * 153.6f, 768.0f - y * 153.6f}; }

TEST(PointerAreas, DragMovesThePieceAndEnterExitFireOncePerCrossing) {
  Recorder *piece = nullptr, *target = nullptr;
  auto t = AppWith([&](engine::TestApp& app, engine::World& w) {
    piece = Piece(app, w, "Piece", {-4, 0, -1});
    target = Piece(app, w, "Target", {0, 0, 1}, 150);
  });
  piece->follow = true;
  // Across the target and out the other side, then back onto it.
  t->Drag(Design(-4, 0), Design(4, 0), 16);
  EXPECT_NEAR(piece->object().Position().x, 4.0f, 0.014f);  // mouse events carry whole pixels
  EXPECT_NEAR(piece->object().Position().y, 0.0f, 0.014f);
  EXPECT_EQ(piece->Count("down"), 1u);
  EXPECT_EQ(piece->Count("up"), 1u);
  EXPECT_EQ(piece->Count("drag"), 16u);  // one per frame held, not in the press or release frame
  EXPECT_EQ(piece->Count("enter Target"), 1u);
  EXPECT_EQ(piece->Count("exit Target"), 1u);
  EXPECT_EQ(target->Count("enter Piece"), 1u);
  EXPECT_EQ(target->Count("exit Piece"), 1u);
  EXPECT_EQ(target->Count("down"), 0u);

  t->Drag(Design(4, 0), Design(0.2f, 0), 8);
  t->Step(5);
  EXPECT_EQ(piece->Count("enter Target"), 2u);
  EXPECT_EQ(piece->Count("exit Target"), 1u);
  // Switching the target off ends the overlap, once.
  target->object().SetActive(false);
  t->Step(3);
  EXPECT_EQ(piece->Count("exit Target"), 2u);
}

TEST(PointerAreas, PressGoesToTheNearestAreaOnlyAndReleaseToThePressedOne) {
  Recorder *front = nullptr, *back = nullptr;
  auto t = AppWith([&](engine::TestApp& app, engine::World& w) {
    back = Piece(app, w, "Back", {0, 0, 2});
    front = Piece(app, w, "Front", {0.3f, 0, -2});
  });
  t->Press(Design(0.1f, 0));
  t->Step();
  t->MoveTo(Design(-3, 3));  // released far away from both
  t->Step();
  t->Release();
  t->Step();
  EXPECT_EQ(front->heard, (std::vector<std::string>{"down", "enter Back", "drag", "up"}));
  EXPECT_EQ(back->Count("down"), 0u);
  // Beside the front piece only the back one is hit.
  t->Tap(Design(-0.45f, 0));
  EXPECT_EQ(back->Count("down"), 1u);
  // Nothing there: nobody hears anything.
  t->Tap(Design(4, -2));
  EXPECT_EQ(front->Count("down") + back->Count("down"), 2u);
}

TEST(PointerAreas, PolygonAreaHitsInsideItsOutlineOnly) {
  Recorder* tri = nullptr;
  auto t = AppWith([&](engine::TestApp&, engine::World& w) {
    auto* o = w.CreateObject("Tri");
    auto* poly = o->AddComponent<engine::PolygonArea>();
    poly->points = {{0, 0}, {2, 0}, {0, 2}};
    tri = o->AddComponent<Recorder>();
  });
  t->Tap(Design(0.4f, 0.4f));
  EXPECT_EQ(tri->Count("down"), 1u);
  t->Tap(Design(1.4f, 1.4f));  // inside the bounding box, outside the triangle
  EXPECT_EQ(tri->Count("down"), 1u);
}

TEST(PointerAreas, InterfaceClaimTakesThePressFromTheWorld) {
  Recorder* piece = nullptr;
  auto t = AppWith([&](engine::TestApp& app, engine::World& w) { piece = Piece(app, w, "Piece", {0, 0, 0}); });
  const int id = t->input().AddPressClaimer([](glm::vec2 s) { return s.x > 500.0f; });
  t->Tap(Design(0.2f, 0));  // right of the centre: the interface has it
  EXPECT_EQ(piece->Count("down"), 0u);
  t->Tap(Design(-0.2f, 0));
  EXPECT_EQ(piece->Count("down"), 1u);
  t->input().RemovePressClaimer(id);
}

TEST(TouchInput, FirstFingerIsThePointerAndTouchMadeMouseIsIgnored) {
  Recorder* piece = nullptr;
  auto t = AppWith([&](engine::TestApp& app, engine::World& w) { piece = Piece(app, w, "Piece", {0, 0, 0}); });
  engine::Input& in = t->input();
  const glm::vec2 at = Design(0, 0);
  // SDL would send both of these for one finger.
  t->Touch(7, TouchPhase::Began, at);
  in.InjectTouchMadeMouse(true, t->ToScreen(at));
  t->Step();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Began);
  EXPECT_TRUE(in.PointerHeld());
  EXPECT_EQ(piece->Count("down"), 1u);

  // A second finger is a touch, not a second pointer; touches are listed in
  // the order they began, whatever the finger ids.
  t->Touch(3, TouchPhase::Began, Design(3, 3));
  t->Step();
  ASSERT_EQ(in.Touches().size(), 2u);
  EXPECT_EQ(in.Touches()[0].id, 7);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Stationary);
  EXPECT_EQ(in.Touches()[1].phase, TouchPhase::Began);
  EXPECT_EQ(piece->Count("down"), 1u);

  t->Touch(7, TouchPhase::Moved, Design(1, 0));
  t->Step();
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Moved);
  EXPECT_NEAR(in.Touches()[0].delta.x, 76.8f, 0.5f);
  EXPECT_NEAR(in.PointerPosition().x, 512 + 76.8f, 0.5f);

  t->Touch(7, TouchPhase::Ended, Design(1, 0));
  in.InjectTouchMadeMouse(false, t->ToScreen(Design(1, 0)));
  t->Step();
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Ended);
  EXPECT_FALSE(in.PointerHeld());
  EXPECT_EQ(piece->Count("up"), 1u);
  t->Step();
  ASSERT_EQ(in.Touches().size(), 1u);  // the ended finger is gone
  EXPECT_EQ(in.Touches()[0].id, 3);
}

TEST(TouchInput, MouseStillWorksAndTextAndKeysArrive) {
  auto t = AppWith([](engine::TestApp&, engine::World&) {});
  engine::Input& in = t->input();
  t->Press(Design(-1, 1));
  t->Type("héllo wörld, a long line that needs more than one event");
  in.InjectKey(engine::Key::Return);
  t->Step();
  EXPECT_TRUE(in.PointerPressedThisFrame());
  EXPECT_NEAR(in.PointerPosition().x, 512 - 76.8f, 0.6f);
  EXPECT_NEAR(in.PointerPosition().y, 384 + 76.8f, 0.6f);
  EXPECT_EQ(in.TypedText(), "héllo wörld, a long line that needs more than one event");
  EXPECT_TRUE(in.KeyPressed(engine::Key::Return));
  t->Step();
  EXPECT_TRUE(in.TypedText().empty());
  EXPECT_FALSE(in.PointerPressedThisFrame());
  EXPECT_TRUE(in.PointerHeld());
}

}  // namespace
