// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/Areas.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/SpriteRenderer.h"
#include "engine/UiSystem.h"

namespace engine {

namespace {
// Turns SDL's event queue into one frame's view of the pointer, touches, wheel, text and keys.
// PreUpdate clears what belonged to the last frame and then drains the queue; mouse and finger
// events meet in PointerDown, PointerMove and PointerUp, which share `held_` and `pointerId_` so
// that one holder at a time drives the pointer. SDL's coordinates run downwards and are flipped to
// a bottom-left origin on the way in. The Inject methods undo that conversion and push SDL events,
// so injected input takes the same path as real input.
std::optional<Key> KeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    default:
      return std::nullopt;
  }
}

// The way back from KeyOf, with one code for each key: keypad Enter and the Android back button
// are read as Return and Escape but are not produced here.
SDL_Keycode CodeOf(Key k) {
  switch (k) {
    case Key::Backspace:
      return SDLK_BACKSPACE;
    case Key::Return:
      return SDLK_RETURN;
    case Key::Escape:
      return SDLK_ESCAPE;
    case Key::Tab:
      return SDLK_TAB;
    case Key::Left:
      return SDLK_LEFT;
    case Key::Right:
      return SDLK_RIGHT;
    case Key::Delete:
      return SDLK_DELETE;
    case Key::Home:
      return SDLK_HOME;
    case Key::End:
      return SDLK_END;
  }
  return SDLK_UNKNOWN;
}

void Push(SDL_Event& e) {
  // SDL copies the event into its queue, so callers may pass a local. A negative result is a
  // failure; 0 means an event filter dropped it, which is not logged.
  if (SDL_PushEvent(&e) < 0 && Engine::Exists()) {
    Engine::Get().log().Warning(std::string("input: cannot queue an event: ") + SDL_GetError());
  }
}
}  // namespace

Input::Input(Engine& engine) : engine_(engine) {}

glm::vec2 Input::OutputSize() const {
  // The fallback size covers a missing renderer and one without a width yet, so InjectTouch does
  // not divide by a zero width.
  if (Renderer* r = engine_.renderer(); r && r->Width() > 0) return r->Size();
  return {1024.0f, 768.0f};
}

glm::vec2 Input::FromWindow(float x, float y) const {
  const glm::vec2 out = OutputSize();
  // Scaled first, then flipped: with an output 768 high and a scale of 2, window y 100 becomes 768
  // - 200 = 568.
  return {x * windowScale_.x, out.y - y * windowScale_.y};
}

glm::vec2 Input::FromNormalized(float x, float y) const {
  const glm::vec2 out = OutputSize();
  return {x * out.x, (1.0f - y) * out.y};
}

void Input::PointerDown(glm::vec2 p, int id) {
  if (held_) return;  // one pointer at a time; a second finger is only a touch
  held_ = true;
  pressedNow_ = true;
  pointerId_ = id;
  pointer_ = p;
  claimed_ = false;
  // Claimers are asked in the order they were added, and the first to accept ends the search.
  // `claimed_` is reset only by the next press, so it still holds during the drag and on the
  // release.
  for (auto& [_, claim] : claimers_) {
    if (claim && claim(p)) {
      claimed_ = true;
      break;
    }
  }
  changes_.push_back({PointerAction::Down, p});
}

void Input::PointerMove(glm::vec2 p, int id) {
  if (held_ && id != pointerId_) return;
  if (!held_ && id != 0) return;  // fingers only move the pointer they hold
  pointer_ = p;
  changes_.push_back({PointerAction::Move, p});
}

void Input::PointerUp(glm::vec2 p, int id) {
  // Another finger lifting must not end the holder's press.
  if (!held_ || id != pointerId_) return;
  held_ = false;
  releasedNow_ = true;
  pointer_ = p;
  pointerId_ = -1;
  changes_.push_back({PointerAction::Up, p});
}

void Input::PreUpdate() {
  // Only per-frame state is cleared; `held_`, `claimed_` and `pointer_` carry over, since a press
  // can last many frames.
  pressedNow_ = releasedNow_ = false;
  changes_.clear();
  scroll_ = glm::vec2(0.0f);
  text_.clear();
  keys_.clear();
  // Fingers that ended last frame are gone; the rest start as stationary.
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    // An ended touch stays listed for the frame in which it ended and is dropped here at the start
    // of the next. Its last position goes too, so a later finger with the same id starts with no
    // movement.
    if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
      lastFingerPos_.erase(it->first);
      it = fingers_.erase(it);
    } else {
      it->second.phase = TouchPhase::Stationary;
      it->second.delta = glm::vec2(0.0f);
      it->second.landed = false;
      // Deltas are measured from this position, not from the previous event: a finger going from x
      // 100 to 110 to 125 within one frame reports 25, not 15.
      lastFingerPos_[it->first] = it->second.position;
      ++it;
    }
  }

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        engine_.platform().RequestClose();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        inFront_ = false;
        // Touches end before the hooks and the pause notice run, so those see no finger holding
        // the pointer. A phone may end a background app without a further event, so the hooks
        // cannot wait for a quit.
        CancelFingers();
        engine_.RunShutdownHooks();
        engine_.world().NotifyApplicationPause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        inFront_ = true;
        engine_.world().NotifyApplicationPause(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          // Only the first press of the run is remembered; PointsByTouch keeps to it even if the
          // other kind of press follows.
          if (firstPress_ == FirstPress::None) firstPress_ = FirstPress::Mouse;
          PointerDown(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), 0);
        } else {
          PointerUp(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), 0);
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        PointerMove(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), 0);
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // Several wheel events in one frame add up, fractions included.
        scroll_ += glm::vec2(e.wheel.preciseX, e.wheel.preciseY);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
        const glm::vec2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
        // Shifted by one because 0 means the mouse. CancelFingers must use the same shift, or
        // PointerUp would not recognise the holder.
        const int pid = static_cast<int>(id) + 1;
        // Looked up before `fingers_[id]`, which creates the entry and would make every finger
        // look known.
        const bool known = fingers_.count(id) > 0;
        auto& t = fingers_[id];
        if (!known) t.began = ++touchesBegun_;
        // `lastFingerPos_` is filled only at the start of a frame, so a new finger reports no
        // delta until the frame after it landed, even if it moves at once.
        const bool fresh = !lastFingerPos_.count(id);
        t.id = id;
        t.delta = fresh ? glm::vec2(0.0f) : p - lastFingerPos_[id];
        t.position = p;
        if (e.type == SDL_FINGERDOWN) {
          if (firstPress_ == FirstPress::None) firstPress_ = FirstPress::Finger;
          t.phase = TouchPhase::Began;
          t.landed = true;
          if (!held_) PointerDown(p, pid);
        } else if (e.type == SDL_FINGERMOTION) {
          // A finger that lands and moves in the same frame stays Began, so readers of the touch
          // list do not miss its start.
          if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
          PointerMove(p, pid);
        } else {
          t.phase = TouchPhase::Ended;
          PointerUp(p, pid);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) CancelFingers();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
            e.window.event == SDL_WINDOWEVENT_HIDDEN) {
          inFront_ = false;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED) {
          inFront_ = true;
        }
        break;
      case SDL_TEXTINPUT:
        text_ += e.text.text;
        break;
      case SDL_KEYDOWN:
        if (auto k = KeyOf(e.key.keysym.sym)) {
          // Key repeats are listed as well, so holding Backspace keeps reporting it; only the
          // close request below ignores repeats.
          keys_.push_back(*k);
          // Escape in a text field ends the typing (UiSystem), not the app.
          if (*k == Key::Escape && !e.key.repeat && !engine_.ui().Focused()) engine_.platform().RequestClose();
        }
        break;
      default:
        break;
    }
  }
  // Rebuilt after the queue is drained, so each finger appears once, in its final phase for the
  // frame. A quick tap shows as Ended with `landed` set.
  touches_.clear();
  for (auto& [_, t] : fingers_) touches_.push_back(t);
  // The first touch is the earliest finger still listed, whatever its id.
  std::sort(touches_.begin(), touches_.end(), [](const Touch& a, const Touch& b) { return a.began < b.began; });
}

void Input::CancelFingers() {
  // The system took the fingers away: every touch ends as cancelled.
  for (auto& [id, t] : fingers_) {
    // Losing the focus and going to the background can both lead here; touches already finished
    // keep their phase.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    t.phase = TouchPhase::Canceled;
    // PointerUp ignores fingers that do not hold the pointer, so the loop makes at most one
    // release.
    PointerUp(t.position, static_cast<int>(id) + 1);
  }
}

bool Input::PointsByTouch() const {
  if (firstPress_ != FirstPress::None) return firstPress_ == FirstPress::Finger;
  return engine_.platform().HasTouchScreen();
}

bool Input::KeyPressed(Key key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

int Input::AddPressClaimer(PressClaimer claimer) {
  // Claimers and locators draw on the same counter, so an id is never shared between the two maps.
  claimers_[nextId_] = std::move(claimer);
  return nextId_++;
}
void Input::RemovePressClaimer(int id) { claimers_.erase(id); }

int Input::AddLocator(Locator locator) {
  locators_[nextId_] = std::move(locator);
  return nextId_++;
}
void Input::RemoveLocator(int id) { locators_.erase(id); }

std::optional<glm::vec2> Input::LocateOnScreen(const std::string& name) const {
  Object* o = engine_.world().Find(name);
  if (!o) return std::nullopt;
  for (auto& [_, loc] : locators_) {
    // The first locator with an answer wins, and no camera is needed for it.
    if (auto p = loc(*o)) return p;
  }
  Camera* cam = Camera::Main(engine_.world());
  if (!cam) return std::nullopt;
  glm::vec3 centre = o->Position();
  if (auto* area = o->GetComponent<Area>()) {
    centre = glm::vec3(area->WorldCentre(), centre.z);
  } else if (auto* sprite = o->GetComponent<SpriteRenderer>(); sprite && sprite->HasSprite()) {
    // The picture's middle need not be the object's origin: a local minimum of (-1, -1) and a size
    // of (2, 4) give (0, 1), which TransformPoint then takes into the world.
    const glm::vec2 mid = sprite->LocalMin() + sprite->LocalSize() * 0.5f;
    centre = o->TransformPoint({mid, 0.0f});
  }
  const glm::vec3 s = cam->WorldToScreenPoint(centre);
  return glm::vec2(s.x, s.y);
}

void Input::InjectMouseMove(glm::vec2 screen) {
  const glm::vec2 out = OutputSize();
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = 0;
  // Undoes FromWindow. Mouse events carry whole window pixels, so a point can shift slightly: at a
  // scale of 2, x 101 becomes 50.5, is rounded to 51 and is read back as 102.
  e.motion.x = static_cast<Sint32>(std::lround(screen.x / windowScale_.x));
  e.motion.y = static_cast<Sint32>(std::lround((out.y - screen.y) / windowScale_.y));
  e.motion.state = held_ ? SDL_BUTTON_LMASK : 0;
  Push(e);
}

void Input::InjectMouseButton(bool down, glm::vec2 screen) {
  const glm::vec2 out = OutputSize();
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(std::lround(screen.x / windowScale_.x));
  e.button.y = static_cast<Sint32>(std::lround((out.y - screen.y) / windowScale_.y));
  Push(e);
}

void Input::InjectTouchMadeMouse(bool down, glm::vec2 screen) {
  const glm::vec2 out = OutputSize();
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  // PreUpdate skips events with this id, so the pointer does not react to them.
  e.button.which = SDL_TOUCH_MOUSEID;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = static_cast<Sint32>(std::lround(screen.x / windowScale_.x));
  e.button.y = static_cast<Sint32>(std::lround((out.y - screen.y) / windowScale_.y));
  Push(e);
}

void Input::InjectTouch(int64_t finger, TouchPhase phase, glm::vec2 screen) {
  // Stationary needs no event; cancelling comes from the system (focus loss).
  if (phase == TouchPhase::Stationary || phase == TouchPhase::Canceled) return;
  const glm::vec2 out = OutputSize();
  SDL_Event e{};
  e.type = phase == TouchPhase::Began ? SDL_FINGERDOWN : phase == TouchPhase::Moved ? SDL_FINGERMOTION : SDL_FINGERUP;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  // Finger events carry fractions of the output, so nothing is rounded to whole pixels. The y axis
  // is flipped: 192 of 768 becomes 0.75.
  e.tfinger.x = screen.x / out.x;
  e.tfinger.y = 1.0f - screen.y / out.y;
  e.tfinger.pressure = 1.0f;
  Push(e);
}

void Input::InjectText(const std::string& utf8) {
  // An event carries at most 31 bytes; split on character boundaries.
  size_t i = 0;
  while (i < utf8.size()) {
    // One byte is kept for the terminator. If the cut would fall inside a character, the loop
    // below moves it back to that character's first byte: a three-byte character starting at byte
    // 30 shortens the piece from 31 to 30 and opens the next event. PreUpdate joins the pieces
    // again in `text_`.
    size_t n = std::min<size_t>(utf8.size() - i, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    while (n > 0 && i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) --n;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, utf8.data() + i, n);
    e.text.text[n] = '\0';
    Push(e);
    i += n;
  }
}

void Input::InjectKey(Key key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  // PreUpdate reads only the key code and the repeat flag. The flag stays zero here, so an
  // injected Escape counts as a fresh press and can request closing.
  e.key.keysym.sym = CodeOf(key);
  Push(e);
}

void Input::InjectCloseRequest() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  Push(e);
}

void Input::InjectScroll(glm::vec2 amount) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.which = 0;
  // PreUpdate reads the precise fields. The whole-number ones below drop the fraction, so 0.5
  // would be 0 there.
  e.wheel.preciseX = amount.x;
  e.wheel.preciseY = amount.y;
  e.wheel.x = static_cast<Sint32>(amount.x);
  e.wheel.y = static_cast<Sint32>(amount.y);
  Push(e);
}

}  // namespace engine
