// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/World.h"

namespace engine {

class Engine;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger this frame; positions in output pixels, origin bottom-left.
struct Touch {
  int64_t id = 0;
  TouchPhase phase = TouchPhase::Began;
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};  // movement since the previous frame
  uint64_t began = 0;     // touches are listed in the order they began
  bool landed = false;    // came down this frame (it may have lifted again already)
};

enum class PointerAction { Down, Move, Up };

struct PointerChange {
  PointerAction action;
  glm::vec2 position;
};

enum class Key { Backspace, Return, Escape, Tab, Left, Right, Delete, Home, End };

// Pointer, touch, wheel and keyboard input, read from SDL's events once a
// frame (before Start and Update); quitting and going to the background are
// handled here too. The pointer is the mouse or the first
// finger; SDL's mouse events made from touches are ignored, so a touch never
// counts twice.
class Input : public System {
 public:
  explicit Input(Engine& engine);

  void PreUpdate() override;
  // Held pointers and fingers are reported every frame.
  double IdleFor() const override { return held_ || !fingers_.empty() ? 0.0 : kIdleForever; }

  // Whether the app is in front (its window has the focus and is shown, or
  // on a phone the app is not in the background); true until told otherwise.
  bool InFront() const { return inFront_; }

  // The pointer, in output pixels with the origin bottom-left.
  bool PointerHeld() const { return held_; }
  bool PointerPressedThisFrame() const { return pressedNow_; }
  bool PointerReleasedThisFrame() const { return releasedNow_; }
  glm::vec2 PointerPosition() const { return pointer_; }
  int PointerId() const { return pointerId_; }  // 0 the mouse, else finger id + 1
  // Every press, move and release of this frame, in order.
  const std::vector<PointerChange>& PointerChanges() const { return changes_; }

  // Whether the child points with a finger: by the first press seen (a mouse
  // or a finger), before any by whether the device has a touch screen.
  bool PointsByTouch() const;

  // Every finger down this frame, plus those that ended or were cancelled
  // during it.
  const std::vector<Touch>& Touches() const { return touches_; }
  // Wheel movement this frame (positive: up / away from the user).
  glm::vec2 Scroll() const { return scroll_; }
  // Text typed this frame (UTF-8).
  const std::string& TypedText() const { return text_; }
  bool KeyPressed(Key key) const;

  // The interface sees a press before the world: a claimer that returns true
  // takes this press (and the drag and release after it) from the areas.
  using PressClaimer = std::function<bool(glm::vec2 screen)>;
  int AddPressClaimer(PressClaimer claimer);
  void RemovePressClaimer(int id);
  bool PressClaimed() const { return claimed_; }

  // Where a named control or object lies on screen (scripts' "click NAME").
  // Locators added by other parts (the interface) are asked first; then the
  // object's overlap area, picture or position through the main camera.
  using Locator = std::function<std::optional<glm::vec2>(Object& object)>;
  int AddLocator(Locator locator);
  void RemoveLocator(int id);
  std::optional<glm::vec2> LocateOnScreen(const std::string& name) const;

  // Injection: pushes real SDL events, which the next PreUpdate reads. Screen
  // points are output pixels, origin bottom-left.
  void InjectMouseMove(glm::vec2 screen);
  void InjectMouseButton(bool down, glm::vec2 screen);
  // A mouse event as SDL makes it from a touch (which == SDL_TOUCH_MOUSEID).
  void InjectTouchMadeMouse(bool down, glm::vec2 screen);
  // Began, Moved or Ended (the others come from the system, not a finger).
  void InjectTouch(int64_t finger, TouchPhase phase, glm::vec2 screen);
  void InjectText(const std::string& utf8);
  void InjectKey(Key key);
  // The window's close button or Alt+F4, as the system reports it.
  void InjectCloseRequest();
  void InjectScroll(glm::vec2 amount);

  // Window pixels to output pixels (for high-density displays); the app sets it.
  void SetWindowScale(glm::vec2 scale) { windowScale_ = scale; }
  glm::vec2 OutputSize() const;

 private:
  void PointerDown(glm::vec2 p, int id);
  void PointerMove(glm::vec2 p, int id);
  void PointerUp(glm::vec2 p, int id);
  void CancelFingers();
  glm::vec2 FromWindow(float x, float y) const;
  glm::vec2 FromNormalized(float x, float y) const;

  Engine& engine_;
  bool held_ = false;
  bool pressedNow_ = false;
  bool releasedNow_ = false;
  bool claimed_ = false;
  glm::vec2 pointer_{0.0f};
  int pointerId_ = -1;  // who holds the pointer: -1 nobody, 0 the mouse, n finger n-1
  std::vector<PointerChange> changes_;
  std::map<int64_t, Touch> fingers_;
  uint64_t touchesBegun_ = 0;
  enum class FirstPress { None, Mouse, Finger } firstPress_ = FirstPress::None;
  std::map<int64_t, glm::vec2> lastFingerPos_;
  std::vector<Touch> touches_;
  glm::vec2 scroll_{0.0f};
  std::string text_;
  std::vector<Key> keys_;
  glm::vec2 windowScale_{1.0f};
  int nextId_ = 1;
  std::map<int, PressClaimer> claimers_;
  std::map<int, Locator> locators_;
  bool inFront_ = true;
};

}  // namespace engine
