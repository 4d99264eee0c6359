// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/TextLayout.h"
#include "engine/UiElements.h"
#include "engine/World.h"

namespace engine {

class Engine;

// Registers the interface, sound, animation and particle component types:
// Canvas, Rect, Image, Button, Text, Slider, Toggle, InputField, AudioSource,
// AudioListener, Animator, ParticleSystem.
void RegisterInterfaceComponents(ComponentRegistry& registry);

// Lays out the canvases, routes the pointer to interface elements before the
// world sees it, and feeds typed text to the focused input field.
class UiSystem : public System {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  Fonts& fonts() { return fonts_; }

  // Output size in pixels: the renderer's, else the one set here (logic tests).
  glm::vec2 ScreenSize() const;
  void SetScreenSize(glm::vec2 size) { screenOverride_ = size; }
  // The screen's edges a notch, a rounded corner or the system's bars cover,
  // in output pixels (the browser's safe-area insets; none on the desktop).
  // Controls pinned to an edge lay out inside them; what fills the screen
  // still fills it.
  struct SafeArea {
    float top = 0.0f, right = 0.0f, bottom = 0.0f, left = 0.0f;
    bool operator==(const SafeArea&) const = default;
  };
  void SetSafeArea(SafeArea insets) {
    if (insets == safeArea_) return;
    safeArea_ = insets;
    ForgetLayouts();
  }
  const SafeArea& GetSafeArea() const { return safeArea_; }
  // Output pixels per reference pixel: the height decides, unless the screen
  // is narrower than the reference, when the width does (portrait windows
  // keep the whole layout, smaller, instead of cropping its sides).
  float Scale() const {
    const glm::vec2 s = ScreenSize();
    return std::min(s.y / UiCanvas::kReferenceHeight, s.x / UiCanvas::kReferenceWidth);
  }
  // The scale of one canvas (its portrait width where it is in portrait), and
  // of the root canvas an element is drawn under.
  float ScaleOf(const UiCanvas& canvas) const;
  float ScaleFor(const Object& element) const;
  // The root canvas an element is drawn under; null when there is none.
  static const UiCanvas* CanvasOf(const Object& element);

  // Every element of a canvas in drawing order (parents before children),
  // skipping inactive objects and switched-off nested canvases unless
  // `includeHidden` (where they would be if they were shown).
  std::vector<UiLaidOut> Layout(const UiCanvas& canvas, bool includeHidden = false) const;
  // Where an element is now; nullopt when it is not under a drawn canvas.
  std::optional<UiLaidOut> Locate(const Object& element) const;
  // The topmost element under a screen point that takes the pointer.
  Object* Hit(glm::vec2 screen) const;
  // The object whose components receive the pointer for a hit element (the
  // nearest control above it, else the element itself).
  Object* PointerTarget(Object* hit) const;
  bool Over(const Object& element, glm::vec2 screen) const;

  // The pointer, as the input service reports it (tests may call these too).
  void PointerDown(glm::vec2 screen, int id);
  void PointerMove(glm::vec2 screen);
  void PointerUp(glm::vec2 screen);
  Object* Pressed() const;

  UiInputField* Focused() const { return focused_; }
  void SetFocus(UiInputField* field);

  // A drawn text that did not fit its rectangle (logged once per object and text).
  struct TextOverflow {
    std::string object, text;
    glm::ivec2 need{0}, box{0};
  };
  void ReportOverflow(const std::string& object, const std::string& text, glm::ivec2 need, glm::ivec2 box);
  const std::vector<TextOverflow>& Overflows() const { return overflows_; }
  void ClearOverflows() { overflows_.clear(); }

  void PreUpdate() override;
  // A held press drags its control every frame.
  double IdleFor() const override { return held_ ? 0.0 : kIdleForever; }
  void OnObjectDestroyed(Object& o) override;

  void Add(UiCanvas* c);
  void Remove(UiCanvas* c);
  const std::vector<UiCanvas*>& Canvases() const { return canvases_; }

 private:
  void Connect();
  // Calls one pointer handler on every enabled component of `target`.
  void Deliver(Object* target, glm::vec2 screen, void (Component::*handler)(const PointerEvent&));
  PointerEvent Event(glm::vec2 screen) const;
  // A frame's pointer input (the press claim, the hit test, the controls'
  // own look-ups) lays each canvas out once and shares it until a handler
  // runs, which may change the interface. Outside that, and for drawing
  // after the updates, the layout is made afresh. Gives the shared layout,
  // or `fresh` filled in.
  const std::vector<UiLaidOut>& LaidOut(const UiCanvas& canvas, std::vector<UiLaidOut>& fresh) const;
  void ForgetLayouts() const { laidOut_.clear(); }

  Engine& engine_;
  Fonts fonts_;
  glm::vec2 screenOverride_{1024.0f, 768.0f};
  SafeArea safeArea_;
  std::vector<UiCanvas*> canvases_;
  Object* pressed_ = nullptr;
  int pressedId_ = 0;
  glm::vec2 pointer_{0.0f};
  bool held_ = false;
  UiInputField* focused_ = nullptr;
  bool connected_ = false;
  int claimer_ = -1;
  int locator_ = -1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<TextOverflow> overflows_;
  mutable std::unordered_map<const UiCanvas*, std::vector<UiLaidOut>> laidOut_;
  mutable uint64_t laidOutFrame_ = 0;
  uint64_t inputEndedFrame_ = 0;  // frame 0 is before the first step: never shared
};

}  // namespace engine
