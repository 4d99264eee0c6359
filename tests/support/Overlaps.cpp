// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Overlaps.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"

namespace testutil {

namespace {

// A rectangle in output pixels.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float W() const { return x1 - x0; }
  float H() const { return y1 - y0; }
};

Box OnScreen(const engine::UiLaidOut& at, glm::vec2 mn, glm::vec2 mx) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (glm::vec2 c : {mn, mx, glm::vec2(mn.x, mx.y), glm::vec2(mx.x, mn.y)}) {
    const glm::vec2 p = at.ToScreen(c);
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

struct Shown {
  engine::Object* object;
  Box box;  // a text's ink, a control's picture as drawn
  bool text;
  std::string label;  // a text's, or the first text on a control
  Box frame{};        // a text's own box
};

// A control's picture where it is drawn (a kept aspect leaves margins), else its rectangle.
Box Drawn(const engine::UiLaidOut& at) {
  glm::vec2 mn = at.min, mx = at.min + at.size;
  auto* img = at.object->GetComponent<engine::UiImage>();
  const engine::Texture* tex =
      img && img->Enabled() && img->texture && img->texture->Valid() ? img->texture.get() : nullptr;
  if (tex && img->preserveAspect && at.size.x > 0 && at.size.y > 0 && tex->Height() > 0) {
    const float want = static_cast<float>(tex->Width()) / static_cast<float>(tex->Height());
    const float have = at.size.x / at.size.y;
    const glm::vec2 c = at.min + at.size * 0.5f;
    const glm::vec2 half =
        want < have ? glm::vec2(at.size.y * want, at.size.y) * 0.5f : glm::vec2(at.size.x, at.size.x / want) * 0.5f;
    mn = c - half;
    mx = c + half;
  }
  return OnScreen(at, mn, mx);
}

bool Above(const engine::Object* ancestor, const engine::Object* o) {
  for (const engine::Object* p = o ? o->Parent() : nullptr; p; p = p->Parent()) {
    if (p == ancestor) return true;
  }
  return false;
}

// A label's least room on either side within its control, as a share of the control's height.
constexpr float kLabelPadding = 0.12f;

std::string Px(float v) { return std::to_string(static_cast<int>(std::lround(v))) + " px"; }

// The ink of a text: its laid-out lines as RenderText places them in its box.
Box Ink(engine::UiSystem& ui, const engine::UiText& text, const engine::UiLaidOut& at, const engine::UiText::Fit& fit) {
  const float s = ui.Scale();
  const float w = std::min(at.size.x, static_cast<float>(fit.need.x) / s);
  const float h = std::min(at.size.y, static_cast<float>(fit.need.y) / s);
  engine::TextAlign align = text.align;
  const bool rtl = ui.fonts().RightToLeft();
  if (align == engine::TextAlign::Start) align = rtl ? engine::TextAlign::Right : engine::TextAlign::Left;
  if (align == engine::TextAlign::End) align = rtl ? engine::TextAlign::Left : engine::TextAlign::Right;
  // Reference units run upwards: a text's first line is at the top, min.y + size.y.
  float x = at.min.x, y = at.min.y + at.size.y - h;
  if (align == engine::TextAlign::Center) x += (at.size.x - w) / 2;
  if (align == engine::TextAlign::Right) x += at.size.x - w;
  if (text.valign == engine::TextVAlign::Middle) y = at.min.y + (at.size.y - h) / 2;
  if (text.valign == engine::TextVAlign::Bottom) y = at.min.y;
  return OnScreen(at, {x, y}, {x + w, y + h});
}

}  // namespace

std::vector<std::string> OverlapProblems(engine::UiSystem& ui) {
  std::vector<std::string> out;
  const float slack = 2.0f;  // output pixels of rounding and antialiasing
  // The canvases as they are drawn: by sort order, then in their own order.
  std::vector<engine::UiCanvas*> canvases;
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    // A nested canvas shows within its root's layout.
    if (canvas->IsRoot() && canvas->Enabled()) canvases.push_back(canvas);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const engine::UiCanvas* a, const engine::UiCanvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Shown> shown;
  struct Cover {
    engine::Object* object;
    Box box;
    size_t after;  // drawn after this many of `shown`
    const engine::UiCanvas* canvas;
  };
  std::vector<const engine::UiCanvas*> canvasOf;  // per entry of `shown`
  std::vector<Cover> covers;
  Box screen{};
  for (engine::UiCanvas* canvas : canvases) {
    const auto laid = ui.Layout(*canvas, false);
    if (laid.empty()) continue;
    screen = OnScreen(laid.front(), laid.front().min, laid.front().min + laid.front().size);
    for (const auto& at : laid) {
      if (at.tint.a < 0.05f) continue;  // faded out
      if (auto* img = at.object->GetComponent<engine::UiImage>();
          img && img->Enabled() && img->color.a * at.tint.a > 0.5f && &at != &laid.front()) {
        const Box b = Drawn(at);
        // A veil over the whole screen (behind the gate) hides all on purpose.
        if (b.W() * b.H() < 0.9f * screen.W() * screen.H()) covers.push_back({at.object, b, shown.size(), canvas});
      }
      auto* sel = at.object->GetComponent<engine::UiSelectable>();
      if (sel && sel->Enabled()) {
        const Box b = Drawn(at);
        // A control as big as the screen is a backdrop that catches taps, not a neighbour.
        if (b.W() * b.H() < 0.5f * screen.W() * screen.H()) {
          shown.push_back({at.object, b, false, {}});
          canvasOf.push_back(canvas);
        }
      }
      auto* text = at.object->GetComponent<engine::UiText>();
      if (!text || !text->Enabled()) continue;
      const auto fit = text->Measure(at);
      if (fit.shown.empty() || fit.need.x <= 0) continue;
      const Box ink = Ink(ui, *text, at, fit);
      shown.push_back({at.object, ink, true, fit.shown, OnScreen(at, at.min, at.min + at.size)});
      canvasOf.push_back(canvas);
      for (auto& c : shown) {
        if (!c.text && c.label.empty() && Above(c.object, at.object)) c.label = fit.shown;
      }
      const std::string name = at.object->Name();
      if (ink.x0 < screen.x0 - slack || ink.y0 < screen.y0 - slack || ink.x1 > screen.x1 + slack ||
          ink.y1 > screen.y1 + slack) {
        out.push_back(name + ": \"" + fit.shown + "\" runs past the screen's edge");
      }
    }
  }
  {
    for (size_t i = 0; i < shown.size(); ++i) {
      const Shown& a = shown[i];
      if (!a.text) continue;
      // Nothing drawn later hides part of it (a panel over a tab's second line).
      for (const Cover& c : covers) {
        // Only within its canvas: a canvas over another (the gate) covers it whole, on purpose.
        if (c.after <= i || c.canvas != canvasOf[i] || Above(c.object, a.object) || Above(a.object, c.object)) continue;
        // A marker repeating the text lies on it on purpose.
        bool marker = false;
        for (size_t k = c.after; k < shown.size() && !marker; ++k)
          marker = shown[k].text && Above(c.object, shown[k].object) && shown[k].label == a.label;
        if (marker) continue;
        const float w = std::min(a.box.x1, c.box.x1) - std::max(a.box.x0, c.box.x0);
        const float h = std::min(a.box.y1, c.box.y1) - std::max(a.box.y0, c.box.y0);
        if (w > slack && h > slack)
          out.push_back(a.object->Name() + ": \"" + a.label + "\" is partly hidden under " + c.object->Name() + " (" +
                        Px(w) + " x " + Px(h) + ")");
      }
      // A text laid on the control it labels stays on its pill (a caption under an icon may not),
      // clear of its sides: a label touching a pill's round end reads as cut off.
      const float cx = (a.frame.x0 + a.frame.x1) / 2, cy = (a.frame.y0 + a.frame.y1) / 2;
      for (const Shown& c : shown) {
        if (c.text || !Above(c.object, a.object)) continue;
        if (cx < c.box.x0 || cx > c.box.x1 || cy < c.box.y0 || cy > c.box.y1) continue;
        const float past =
            std::max({c.box.x0 - a.box.x0, a.box.x1 - c.box.x1, c.box.y0 - a.box.y0, a.box.y1 - c.box.y1});
        const float side = std::min(a.box.x0 - c.box.x0, c.box.x1 - a.box.x1);
        const float pad = std::max(2 * slack, kLabelPadding * c.box.H());
        if (past > slack) {
          out.push_back(a.object->Name() + ": ink " + Px(past) + " past its control " + c.object->Name());
        } else if (side < pad) {
          out.push_back(a.object->Name() + ": \"" + a.label + "\" is " + Px(side) + " from a side of its control " +
                        c.object->Name() + " (at least " + Px(pad) + ")");
        }
      }
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const Shown& a = shown[i];
        const Shown& b = shown[j];
        if (a.object == b.object || canvasOf[i] != canvasOf[j] || Above(a.object, b.object) ||
            Above(b.object, a.object))
          continue;
        // A marker repeating the chosen control's label lies on it on purpose; so do
        // controls stacked in one place and shown one at a time.
        if (!a.label.empty() && a.label == b.label) continue;
        if (!a.text && !b.text && std::abs(a.box.x0 - b.box.x0) < 1 && std::abs(a.box.y0 - b.box.y0) < 1 &&
            std::abs(a.box.x1 - b.box.x1) < 1 && std::abs(a.box.y1 - b.box.y1) < 1)
          continue;
        const float w = std::min(a.box.x1, b.box.x1) - std::max(a.box.x0, b.box.x0);
        const float h = std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0);
        if (w <= slack || h <= slack) continue;
        const char* what = a.text && b.text ? " runs into the text " : a.text || b.text ? " runs into " : " overlaps ";
        auto at = [](const Box& r) {
          return " (" + Px(r.x0) + ", " + Px(r.y0) + " to " + Px(r.x1) + ", " + Px(r.y1) + ")";
        };
        out.push_back(a.object->Name() + at(a.box) + what + b.object->Name() + at(b.box) + " by " + Px(w) + " x " +
                      Px(h));
      }
    }
  }
  return out;
}

namespace {

// Where a world picture is drawn on the screen; false when it shows none.
bool DrawnBox(const engine::Object& picture, Box& drawn) {
  auto* sprite = picture.GetComponent<engine::SpriteRenderer>();
  const engine::Camera* cam = engine::Camera::Main();
  if (!sprite || !sprite->HasSprite() || !cam) return false;
  drawn = {1e9f, 1e9f, -1e9f, -1e9f};
  const glm::vec2 mn = sprite->LocalMin(), mx = mn + sprite->LocalSize();
  for (glm::vec2 c : {mn, mx, glm::vec2(mn.x, mx.y), glm::vec2(mx.x, mn.y)}) {
    const glm::vec3 p = cam->WorldToScreenPoint(glm::vec3(picture.LocalToWorld() * glm::vec4(c, 0.0f, 1.0f)));
    drawn = {std::min(drawn.x0, p.x), std::min(drawn.y0, p.y), std::max(drawn.x1, p.x), std::max(drawn.y1, p.y)};
  }
  return true;
}

}  // namespace

std::vector<std::string> PictureOffScreen(const engine::Object& picture, int width, int height) {
  Box drawn;
  if (!DrawnBox(picture, drawn)) return {picture.Name() + ": no picture shown"};
  if (drawn.x0 >= 0 && drawn.y0 >= 0 && drawn.x1 <= width && drawn.y1 <= height) return {};
  auto n = [](float v) { return std::to_string(std::lround(v)); };
  return {picture.Name() + " is drawn over x " + n(drawn.x0) + ".." + n(drawn.x1) + ", y " + n(drawn.y0) + ".." +
          n(drawn.y1) + ": past the edge of a " + std::to_string(width) + "x" + std::to_string(height) + " screen"};
}

std::vector<std::string> TextOverPicture(engine::UiSystem& ui, const std::string& textObject,
                                         const engine::Object& picture) {
  Box drawn;
  if (!DrawnBox(picture, drawn)) return {picture.Name() + ": no picture shown"};
  std::vector<std::string> out;
  bool found = false;
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    if (!canvas->IsRoot() || !canvas->Enabled()) continue;
    for (const auto& at : ui.Layout(*canvas, false)) {
      auto* text = at.object->GetComponent<engine::UiText>();
      if (!text || !text->Enabled() || at.object->Name() != textObject) continue;
      const auto fit = text->Measure(at);
      if (fit.shown.empty() || fit.need.x <= 0) continue;
      found = true;
      const Box ink = Ink(ui, *text, at, fit);
      const float w = std::min(ink.x1, drawn.x1) - std::max(ink.x0, drawn.x0);
      const float h = std::min(ink.y1, drawn.y1) - std::max(ink.y0, drawn.y0);
      if (w > 0 && h > 0)
        out.push_back(textObject + ": \"" + fit.shown + "\" runs into the picture " + picture.Name() + " by " + Px(w) +
                      " x " + Px(h));
    }
  }
  if (!found) out.push_back(textObject + ": no text shown");
  return out;
}

std::vector<std::string> ControlsOffScreen(engine::UiSystem& ui, int width, int height) {
  std::vector<std::string> out;
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    if (!canvas->IsRoot() || !canvas->Drawn()) continue;
    for (const auto& at : ui.Layout(*canvas)) {
      if (!at.object->GetComponent<engine::UiSelectable>()) continue;
      const glm::vec2 a = at.ToScreen(at.min), b = at.ToScreen(at.min + at.size);
      const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y), x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
      if (x0 < -0.5f || y0 < -0.5f || x1 > width + 0.5f || y1 > height + 0.5f)
        out.push_back(at.object->Name() + " (" + Px(x0) + ", " + Px(y0) + " to " + Px(x1) + ", " + Px(y1) +
                      ") is not wholly on the screen");
    }
  }
  return out;
}

}  // namespace testutil
