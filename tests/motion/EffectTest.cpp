// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/UiElements.h"
#include "motion/Effects.h"
#include "motion/MotionComponents.h"
#include "support/TestApp.h"
#include "support/TestEngine.h"

namespace {

using nlohmann::json;

// Builds objects from JSON component lists and checks what the motion components do to them.
// Frames drive PrismEffect, handler calls written as "Object.Method" reach ToggledObject and
// AppendCharacter, and a tap in a complete app tests IgnoreRaycast. The fixture registers the
// motion components before a test builds anything, because the lists name components by type. The
// prism tint is tested on a bare material, without an engine.
class EffectTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterMotionComponents(world().registry());
  }
  // The name matters as much as the components, since handlers and labels are found by it. The
  // world owns the result.
  engine::Object* Make(const std::string& name, json components) {
    return world().Build({{"name", name}, {"components", std::move(components)}});
  }
  // Follows image and material unchecked, so it is only for objects that have both.
  float Focus(engine::Object* o) { return o->GetComponent<engine::UiImage>()->material->GetFloat("_Focus"); }
};

TEST_F(EffectTest, PrismSwingsFocusWithGameTimeAndPutsBackWhatItFound) {
  engine::Object* o =
      Make("Rainbow", {{{"type", "Rect"}},
                       {{"type", "Image"}, {"material", {{"shader", "Prism"}, {"floats", {{"_Focus", 7}}}}}},
                       {{"type", "PrismEffect"}, {"rate", 2}}});
  auto* prism = o->GetComponent<PrismEffect>();
  EXPECT_EQ(prism->mWidget, o->GetComponent<engine::UiImage>());
  // The material's own value is picked up while the object is built, before a frame can overwrite
  // it.
  EXPECT_FLOAT_EQ(prism->mDefault, 7.0f);
  for (int i = 1; i <= 4; ++i) {
    Step(0.25f);
    // The value is sin(time * rate) * 100: the first frame, at 0.25 s and rate 2, gives sin(0.5) *
    // 100, about 47.9.
    EXPECT_NEAR(Focus(o), std::sin(0.25f * static_cast<float>(i) * 2.0f) * 100.0f, 1e-3f) << "frame " << i;
  }
  prism->SetEnabled(false);
  EXPECT_FLOAT_EQ(Focus(o), 7.0f);

  // Re-enabled, it keeps the value the material has by then.
  o->GetComponent<engine::UiImage>()->material->SetFloat("_Focus", 12.0f);
  prism->SetEnabled(true);
  Step(0.25f);
  EXPECT_NE(Focus(o), 12.0f);
  // Deactivating the whole object has to restore the material just as disabling the component
  // does.
  o->SetActive(false);
  EXPECT_FLOAT_EQ(Focus(o), 12.0f);
}

// Two different gaps: one object has no image, the other an image whose material is null.
// Disabling is included because it is the path that writes the old value back.
TEST_F(EffectTest, PrismWithoutAnImageOrItsMaterialDoesNothing) {
  engine::Object* bare = Make("Bare", {{{"type", "Rect"}}, {{"type", "PrismEffect"}}});
  engine::Object* plain = Make("Plain", {{{"type", "Rect"}}, {{"type", "Image"}}, {{"type", "PrismEffect"}}});
  Step(0.25f, 3);
  bare->GetComponent<PrismEffect>()->SetEnabled(false);
  plain->GetComponent<PrismEffect>()->SetEnabled(false);
  EXPECT_EQ(bare->GetComponent<PrismEffect>()->mWidget, nullptr);
  EXPECT_EQ(plain->GetComponent<engine::UiImage>()->material, nullptr);
}

TEST(PrismShader, TintRunsRoundTheColourWheelWithFocus) {
  engine::UiMaterial m;
  m.shader = "Prism";
  struct Case {
    float focus;
    glm::vec4 tint;
  };
  // The wheel closes, so -100 and 100 share a tint and 0 lies opposite; -500 gives the same tint
  // as the end of the range.
  for (Case c : {Case{-100, {1, 0.65f, 0.65f, 1}}, Case{0, {0.65f, 1, 1, 1}}, Case{100, {1, 0.65f, 0.65f, 1}},
                 Case{-500, {1, 0.65f, 0.65f, 1}}}) {
    m.SetFloat("_Focus", c.focus);
    const glm::vec4 t = m.Tint();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(t[i], c.tint[i], 1e-5f) << c.focus << " channel " << i;
  }
  m.shader = "";
  EXPECT_EQ(m.Tint(), glm::vec4(1.0f));
}

TEST_F(EffectTest, ToggledObjectFollowsItsToggle) {
  engine::Object* panel = Make("Panel", {{{"type", "ToggledObject"}}});
  engine::Object* t =
      Make("Switch", {{{"type", "Rect"}}, {{"type", "Toggle"}, {"isOn", true}, {"onValueChanged", "Panel.OnToggle"}}});
  auto* toggle = t->GetComponent<engine::UiToggle>();
  toggle->SetIsOn(false);
  EXPECT_FALSE(panel->ActiveSelf());
  // The panel is inactive by now, so the handler call must still find it.
  toggle->SetIsOn(true);
  EXPECT_TRUE(panel->ActiveSelf());
  // A call without a toggle's state changes nothing.
  EXPECT_TRUE(world().CallHandler("Panel.OnToggle"));
  EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(EffectTest, AppendCharacterExtendsItsLabel) {
  Make("Display", {{{"type", "Rect"}}, {{"type", "Text"}, {"text", "12"}}});
  // Here "text" names the object that holds the label. The lookup is done by the time Make
  // returns, as the log check below shows, so Display is built first.
  Make("Keys", {{{"type", "AppendCharacter"}, {"text", "Display"}}});
  auto label = [&] { return world().FindAny("Display")->GetComponent<engine::UiText>()->GetText(); };
  // The rows build on each other, as the label keeps its text from one to the next. Markup is
  // stored as it comes.
  for (auto [append, shown] : {std::pair{"3", "123"}, std::pair{"", "123"}, std::pair{"<b>4</b>", "123<b>4</b>"}}) {
    EXPECT_TRUE(world().CallHandler("Keys.AppendText", std::string(append)));
    EXPECT_EQ(label(), shown) << append;
  }
  // Without a label there is nothing to extend.
  Make("Loose", {{{"type", "AppendCharacter"}, {"text", "Nowhere"}}});
  EXPECT_TRUE(engine().log().Contains("no text label \"Nowhere\""));
  EXPECT_TRUE(world().CallHandler("Loose.AppendText", std::string("x")));
}

// Presses through an image that ignores them reach the button behind it.
TEST(IgnoreRaycastUi, PressesPassThroughToWhatLiesBehind) {
  // The run without the component proves that Front really blocks the press; otherwise a click on
  // Back would prove nothing.
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    engine::TestAppOptions o;
    o.registerComponents = RegisterMotionComponents;
    engine::TestApp app(std::move(o));
    ASSERT_TRUE(app.Ok());
    // Covers the middle half of the canvas and comes after Back among the children, which puts it
    // in front.
    json front = {
        {"name", "Front"},
        {"components",
         {{{"type", "Rect"}, {"anchorMin", {0.25, 0.25}}, {"anchorMax", {0.75, 0.75}}}, {{"type", "Image"}}}}};
    if (ignore) front["components"].push_back({{"type", "IgnoreRaycast"}});
    const json canvas = {{"name", "Canvas"},
                         {"components", {{{"type", "Canvas"}}}},
                         {"children",
                          {{{"name", "Back"},
                            {"components",
                             {{{"type", "Rect"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}},
                              {{"type", "Image"}},
                              {{"type", "Button"}}}}},
                           front}}};
    // The description is captured by value, as the builder runs later, when the screen is loaded.
    app.world().RegisterScreen("Layers", [canvas](engine::World& w) { w.Build(canvas); });
    ASSERT_TRUE(app.LoadScreen("Layers"));
    app.Step();
    app.Tap({1024.0f, 768.0f});
    EXPECT_EQ(app.world().FindAny("Back")->GetComponent<engine::UiButton>()->clicks, ignore ? 1 : 0);
  }
}

}  // namespace
