// SPDX-License-Identifier: GPL-3.0-or-later
// The demo screen in the headless app: controls under injected pointer and
// keys, the interface before the world, the disabled look, screenshots.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Areas.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/ParticleSystem.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "support/Demo.h"
#include "support/TestApp.h"
#include "support/UiDemo.h"

using namespace engine;

namespace {

// Counts presses that reach a world area.
class AreaPresses : public Component {
 public:
  int downs = 0;
  void OnPointerDown(const PointerEvent&) override { ++downs; }
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Ok());
    ASSERT_TRUE(app.LoadScreen("DemoInterface"));
    app.Step();
  }
  template <class T>
  T* Get(const std::string& name) {
    Object* o = app.world().FindAny(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  std::string Status() { return Get<UiText>("Status")->GetText(); }
  glm::vec2 At(const std::string& name) {
    auto p = app.Locate(name);
    EXPECT_TRUE(p.has_value()) << name;
    return p.value_or(glm::vec2(0.0f));
  }
  TestApp app{testutil::DemoOptions()};
};

TEST_F(ControlsTest, ButtonClicksWhenInteractableOnly) {
  auto* play = Get<UiButton>("ButtonPlay");
  auto* locked = Get<UiButton>("ButtonLocked");
  ASSERT_TRUE(play && locked);
  app.Tap(At("ButtonPlay"));
  EXPECT_EQ(play->clicks, 1);
  EXPECT_EQ(Status(), "<b>Play</b> pressed");
  app.Tap(At("ButtonLocked"));
  EXPECT_EQ(locked->clicks, 0);
  EXPECT_EQ(Status(), "<b>Play</b> pressed");
  locked->SetInteractable(true);
  app.Tap(At("ButtonLocked"));
  EXPECT_EQ(locked->clicks, 1);
  EXPECT_EQ(Status(), "the locked button was pressed");
  // Released away from the button: no click.
  app.Press(At("ButtonPlay"));
  app.Step();
  app.MoveTo({1000, 1500});
  app.Release();
  app.Step();
  EXPECT_EQ(play->clicks, 1);
}

// Moves its control out of the way when pressed.
class RunAway : public Component {
 public:
  void OnPointerDown(const PointerEvent&) override { object().SetLocalPosition({3000, 0, 0}); }
};

TEST_F(ControlsTest, APressAndReleaseInOneFrameSeeWhatThePressHandlersChanged) {
  auto* play = Get<UiButton>("ButtonPlay");
  ASSERT_NE(play, nullptr);
  const glm::vec2 at = At("ButtonPlay");
  app.Press(at);
  app.Release();
  app.Step();
  EXPECT_EQ(play->clicks, 1);
  // The release is judged where the button is after the press, not where it
  // was laid out for the press.
  play->object().AddComponent<RunAway>();
  app.Press(at);
  app.Release();
  app.Step();
  EXPECT_EQ(play->clicks, 1);
}

TEST_F(ControlsTest, PressedAndDisabledButtonsLookDifferent) {
  const glm::vec2 play = At("ButtonPlay"), locked = At("ButtonLocked");
  // Sample beside the label, on the button's face.
  const glm::vec2 face{-140, 0};
  const auto normal = app.PixelAt(play + face);
  const auto disabled = app.PixelAt(locked + face);
  // Greyed and faded: far less green than red next to the normal one.
  auto greenness = [](glm::u8vec4 c) { return static_cast<int>(c.g) - static_cast<int>(c.r); };
  EXPECT_GT(greenness(normal), 100);
  EXPECT_LT(greenness(disabled), 50);
  auto at = app.engine().ui().Locate(*app.world().FindAny("ButtonPlay"));
  ASSERT_TRUE(at);
  const float width = at->Scale().x * at->size.x;
  app.Press(play);
  app.Step();
  auto pressed = app.engine().ui().Locate(*app.world().FindAny("ButtonPlay"));
  EXPECT_NEAR(pressed->Scale().x * pressed->size.x, width * 0.92f, 0.5f);
  EXPECT_LT(app.PixelAt(play + face).g, normal.g);
  app.Release();
  app.Step();
  EXPECT_EQ(app.PixelAt(play + face), normal);
}

TEST_F(ControlsTest, SliderDragRaisesItsHandlerWithTheValue) {
  auto* slider = Get<UiSlider>("Slider");
  ASSERT_TRUE(slider);
  auto at = app.engine().ui().Locate(slider->object());
  ASSERT_TRUE(at);
  // Design pixels of the slider's left and right ends (design y is downwards).
  const glm::vec2 mid = At("Slider");
  const float half = at->size.x * 0.5f;
  app.Drag({mid.x - half * 0.5f, mid.y}, {mid.x + half, mid.y}, 10);
  EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
  EXPECT_EQ(Status(), "slider 1.00");
  app.Drag({mid.x, mid.y}, {mid.x - half * 0.8f, mid.y}, 5);
  EXPECT_NEAR(slider->Value(), 0.1f, 0.01f);
  EXPECT_EQ(Status(), "slider 0.10");
}

TEST_F(ControlsTest, ToggleFlipsAndReportsItsNewValue) {
  auto* toggle = Get<UiToggle>("Toggle");
  ASSERT_TRUE(toggle && toggle->IsOn());
  app.Tap(At("Toggle"));
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_EQ(Status(), "sound off");
  app.Tap(At("ToggleLabel"));  // the label refuses hits: the toggle under it takes them
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(Status(), "sound on");
}

TEST_F(ControlsTest, InputFieldTakesTypedTextUntilTheEditEnds) {
  auto* field = Get<UiInputField>("InputName");
  ASSERT_TRUE(field);
  app.Type("ignored");
  app.Step();
  EXPECT_EQ(field->GetText(), "");
  app.Tap(At("InputName"));
  ASSERT_TRUE(field->Focused());
  app.Type("Anna");
  app.Step();
  app.input().InjectKey(Key::Backspace);
  app.Step();
  app.Type("ny");
  app.Step();
  EXPECT_EQ(field->GetText(), "Annny");
  EXPECT_EQ(Status(), "Tap something");  // no end yet
  app.input().InjectKey(Key::Return);
  app.Step();
  EXPECT_FALSE(field->Focused());
  EXPECT_EQ(Status(), "hello Annny");
  // A press elsewhere also ends an edit.
  app.Tap(At("InputName"));
  app.Type("!");
  app.Step();
  app.Tap({1000, 1500});
  EXPECT_FALSE(field->Focused());
  EXPECT_EQ(Status(), "hello Annny!");
}

TEST_F(ControlsTest, TheInterfaceTakesPressesBeforeTheWorldUnlessItRefusesThem) {
  // A world area as big as the screen, under everything.
  Object* wall = app.world().CreateObject("Wall");
  wall->SetLocalPosition({0, 0, 1});
  auto* box = wall->AddComponent<BoxArea>();
  box->size = {40, 40};
  auto* presses = wall->AddComponent<AreaPresses>();
  app.Tap(At("ButtonPlay"));
  EXPECT_EQ(presses->downs, 0);
  app.Tap(At("Veil"));  // an image that lets presses through
  EXPECT_EQ(presses->downs, 1);
  app.Tap({60, 1480});  // bare world
  EXPECT_EQ(presses->downs, 2);
  // The switched-off cover over the whole screen takes nothing until it is drawn.
  auto* cover = Get<UiCanvas>("CanvasHidden");
  EXPECT_EQ(app.world().Find("CanvasHidden"), &cover->object());
  cover->SetDrawn(true);
  app.Tap({60, 1480});
  EXPECT_EQ(presses->downs, 2);
  EXPECT_EQ(app.PixelAt({60, 1480}), glm::u8vec4(0, 0, 0, 255));
  app.Tap(At("ButtonPlay"));
  EXPECT_EQ(Get<UiButton>("ButtonPlay")->clicks, 1);  // only the first tap, before the cover
}

TEST_F(ControlsTest, TheLaughEventBeepsOnItsFrameAndTheBurstDiesOut) {
  auto* mascot = Get<Animator>("Mascot");
  auto* demo = Get<testutil::UiDemoController>("Mascot");
  auto* sparkles = Get<ParticleSystem>("Sparkles");
  ASSERT_TRUE(mascot && demo && sparkles);
  EXPECT_EQ(mascot->CurrentState(), "Idle");
  EXPECT_TRUE(sparkles->IsPlaying());  // plays on awake, looping
  app.Tap(At("ButtonPlay"));
  ASSERT_EQ(mascot->CurrentState(), "Laugh");
  // The beep is on frame 3, at 3/8 s after the press.
  EXPECT_TRUE(app.StepUntil([&] { return demo->beeps == 1; }, 60));
  EXPECT_EQ(mascot->CurrentFrame(), 3);
  const auto& played = app.engine().audio().Played();
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.back().clip, "demo/interface/beep");
  EXPECT_TRUE(app.StepUntil([&] { return mascot->CurrentState() == "Idle"; }, 60));
  sparkles->Stop();
  EXPECT_GT(sparkles->ParticleCount(), 0u);
  EXPECT_TRUE(app.StepUntil([&] { return !sparkles->IsAlive(); }, 240));
  EXPECT_EQ(sparkles->ParticleCount(), 0u);
}

TEST_F(ControlsTest, DemoScreenshotShowsTheElements) {
  const auto shot = std::filesystem::path(BIMSY_BINARY_DIR) / "interface-demo.png";
  ASSERT_TRUE(app.Screenshot(shot));
  EXPECT_TRUE(std::filesystem::file_size(shot) > 10000);
  // Panel white, play button green, badge orange over the panel's corner.
  const auto panel = app.PixelAt({150, 700});
  EXPECT_GT(panel.r, 220);
  EXPECT_GT(panel.b, 220);
  const auto badge = app.PixelAt(At("Badge") + glm::vec2(-80, 0));
  EXPECT_GT(badge.r, 230);
  EXPECT_LT(badge.b, 80);
}

}  // namespace
