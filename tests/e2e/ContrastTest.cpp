// SPDX-License-Identifier: GPL-3.0-or-later
// Every text a person reads stands out from what is drawn behind it: a
// contrast of 4.5:1, or 3:1 for large text (24 px, or 18.7 px bold, at
// 1024 x 768), measured on the drawn frame. The gate's digits are pictures
// and are measured against the same key without its digit.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "engine/UiSystem.h"

namespace {

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float Luminance(glm::vec3 c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

float Contrast(glm::vec3 a, glm::vec3 b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

glm::vec3 Rgb(glm::u8vec4 p) { return glm::vec3(p.r, p.g, p.b) / 255.0f; }

// The contrast that most of the drawn pixels reach: the tenth lowest percent
// of a text over a gradient or a picture must still pass.
float LowTenth(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 10];
}

struct State {
  const char* name;
  const char* screen;
  std::function<void(engine::TestApp&)> open;  // a window or tab to show
  const char* window = nullptr;                // only this canvas is read: what lies under its cover is not
  float settle = 1.5f;                         // seconds, past the windows' opening animations
};

void Call(engine::TestApp& t, const char* handler) { ASSERT_TRUE(t.world().CallHandler(handler)) << handler; }

void OpenGate(engine::TestApp& t) { Calculator::Open(t.world(), Calculator::kActionInformation); }

// The gate after a wrong answer: the typed digits and the refusal show.
void WrongAnswer(engine::TestApp& t) {
  OpenGate(t);
  t.StepSeconds(1.5f);
  const int right = t.world().FindAny("CanvasCalculator")->GetComponent<Calculator>()->correctAnswer;
  for (char d : std::string(right == 12 ? "21" : "12")) ASSERT_TRUE(t.TapOn(std::string("Button") + d));
  t.Step(2);
}

std::vector<State> States() {
  auto tab = [](const char* handler) { return [handler](engine::TestApp& t) { Call(t, handler); }; };
  auto wait = [](float seconds) { return [seconds](engine::TestApp& t) { t.StepSeconds(seconds); }; };
  return {
      {"Home", "KIPO_Home", nullptr},
      {"HomeGate", "KIPO_Home", OpenGate, "CanvasCalculator"},
      {"HomeGateWrongAnswer", "KIPO_Home", WrongAnswer, "CanvasCalculator", 0.1f},
      {"HomeInformation", "KIPO_Home", [](engine::TestApp&) { KIPO_HomeScreen::ShowInformationScreen(); },
       "CanvasInfoModalWindow"},
      {"Gallery", "Gallery", nullptr},
      {"GalleryGate", "Gallery", OpenGate, "CanvasCalculator"},
      {"GalleryGateWrongAnswer", "Gallery", WrongAnswer, "CanvasCalculator", 0.1f},
      {"ParentsWeek", "ParentCorner", tab("ParentCorner.OnButton1")},
      {"ParentsTip", "ParentCorner", tab("ParentCorner.OnButton2")},
      {"ParentsSettings", "ParentCorner", tab("ParentCorner.OnButton3")},
      {"ParentsAbout", "ParentCorner", tab("ParentCorner.OnButton4")},
      {"TipForParents", "TipForParents", nullptr},
      {"Registration", "Registration", nullptr},
      {"Permissions", "Permissions", nullptr},
      {"StartOfPlaytime", "Transition_Start-Playtime", wait(3.0f)},
      {"EndOfPlaytime", "Transition_End-Playtime", wait(3.0f)},
  };
}

class ContrastTest : public hometest::HomeTest, public ::testing::WithParamInterface<State> {};

TEST_P(ContrastTest, EveryTextAndEveryGateDigitStandsOut) {
  const State& state = GetParam();
  settings().SetInt("NumberOfUses", 10);  // no rate panel over the home screen
  Global::EnsureStarted();
  Global::SetBundle("2001");
  ASSERT_TRUE(app_->LoadScreen(state.screen));
  app_->Step(3);
  if (state.open) state.open(*app_);
  app_->StepSeconds(state.settle);
  auto& ui = app_->engine().ui();
  const std::vector<glm::u8vec4> shown = app_->RedrawAndRead();
  ASSERT_FALSE(shown.empty());
  const int w = app_->app().renderer().Width(), h = app_->app().renderer().Height();

  // The pixels of the drawn frame that change when `hide` takes the element
  // away, as (with, without) pairs; the frame is drawn again after `restore`.
  auto changed = [&](const engine::UiLaidOut& at, const std::function<void()>& hide,
                     const std::function<void()>& restore) {
    std::vector<std::pair<glm::u8vec4, glm::u8vec4>> out;
    hide();
    const std::vector<glm::u8vec4> without = app_->RedrawAndRead();
    restore();
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (glm::vec2 c : {at.min, at.min + glm::vec2(at.size.x, 0), at.min + glm::vec2(0, at.size.y), at.min + at.size}) {
      const glm::vec2 s = at.ToScreen(c);
      lo = glm::min(lo, s);
      hi = glm::max(hi, s);
    }
    const int x0 = std::max(0, static_cast<int>(lo.x)), x1 = std::min(w, static_cast<int>(std::ceil(hi.x)));
    const int y0 = std::max(0, h - static_cast<int>(std::ceil(hi.y))), y1 = std::min(h, h - static_cast<int>(lo.y));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
        const glm::ivec4 d = glm::ivec4(shown[i]) - glm::ivec4(without[i]);
        if (std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 24) out.emplace_back(shown[i], without[i]);
      }
    }
    return out;
  };

  int measured = 0;
  std::ostringstream report;
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    if (state.window && canvas->object().Name() != state.window) continue;
    for (const auto& at : ui.Layout(*canvas)) {
      auto* text = at.object->GetComponent<engine::UiText>();
      if (!text || !text->Enabled() || text->ShownText().empty()) continue;
      // A control shown as not available (greyed) is not read.
      if (at.tint.a < 0.75f) continue;
      const auto pixels = changed(
          at, [&] { text->SetEnabled(false); }, [&] { text->SetEnabled(true); });
      if (pixels.size() < 8) continue;  // covered, or off the screen
      // The text's own colour laid over what is behind each of its pixels.
      const glm::vec4 c = text->color * at.tint;
      std::vector<float> ratios;
      for (const auto& [with, behind] : pixels) {
        const glm::vec3 back = Rgb(behind);
        ratios.push_back(Contrast(glm::vec3(c) * c.a + back * (1.0f - c.a), back));
      }
      const float px = text->size * ui.Scale();
      const bool bold = text->ShownText().rfind("<b>", 0) == 0;
      const float need = px >= 24.0f || (bold && px >= 18.66f) ? 3.0f : 4.5f;
      const float got = LowTenth(ratios);
      ++measured;
      EXPECT_GE(got, need) << at.object->Name() << " (\"" << text->ShownText().substr(0, 40) << "\", " << px
                           << " px): " << got << ":1";
      report << at.object->Name() << " " << got << "; ";
    }
  }
  // The gate's digits against the same key drawn without one.
  for (auto* image : world().FindComponents<engine::UiImage>()) {
    const engine::Object& o = image->object();
    const std::string name = o.Name();
    if (name.size() != 7 || name.rfind("Button", 0) != 0 || !std::isdigit(static_cast<unsigned char>(name[6])))
      continue;
    bool onGate = false;
    for (const engine::Object* p = o.Parent(); p; p = p->Parent()) onGate = onGate || p->Name() == "CanvasCalculator";
    if (!onGate || !ui_switch::CanvasEnabled(world(), "CanvasCalculator")) continue;
    auto at = ui.Locate(o);
    if (!at || !image->Shown()) continue;
    const engine::TexturePtr digit = image->texture;
    const auto pixels = changed(
        *at, [&] { image->SetPicture("ui/key_blank.png"); }, [&] { image->SetTexture(digit); });
    if (pixels.size() < 8) continue;
    std::vector<float> ratios;
    for (const auto& [with, behind] : pixels) ratios.push_back(Contrast(Rgb(with), Rgb(behind)));
    // The digit's inner pixels: its anti-aliased edge is lower by nature.
    std::sort(ratios.begin(), ratios.end());
    const float got = ratios[ratios.size() * 3 / 4];
    ++measured;
    EXPECT_GE(got, 4.5f) << "gate key " << name << ": " << got << ":1";
    report << name << " " << got << "; ";
  }
  EXPECT_GT(measured, 0);
  RecordProperty("contrast", report.str());
}

INSTANTIATE_TEST_SUITE_P(Screens, ContrastTest, ::testing::ValuesIn(States()),
                         [](const ::testing::TestParamInfo<State>& i) { return std::string(i.param.name); });

}  // namespace
