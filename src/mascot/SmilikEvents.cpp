// SPDX-License-Identifier: GPL-3.0-or-later
#include "mascot/SmilikEvents.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "content/Global.h"
#include "engine/Animator.h"
#include "engine/Areas.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SettingsStore.h"
#include "engine/SpriteRenderer.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "mascot/Smilik.h"

namespace {

// Field name in the template's settings → the clip it fills.
std::vector<std::pair<const char*, engine::AudioClipPtr SmilikEvents::*>> ClipFields() {
  // Configure loops over these pairs, so a new clip field needs a row here, or the settings never
  // reach it and PlayClip finds nothing to play.
  return {
      {"audioClipsmilikCorrectAnswer", &SmilikEvents::audioClipsmilikCorrectAnswer},
      {"audioClipsmilikWrongAnswer", &SmilikEvents::audioClipsmilikWrongAnswer},
      {"audioClipsmilik_OnTap", &SmilikEvents::audioClipsmilik_OnTap},
      {"audioClipsmilik_uhaa", &SmilikEvents::audioClipsmilik_uhaa},
      {"audioClipsmilik_DancingHands", &SmilikEvents::audioClipsmilik_DancingHands},
      {"audioClipsmilik_Clapping", &SmilikEvents::audioClipsmilik_Clapping},
      {"audioClipsmilik_Amazing", &SmilikEvents::audioClipsmilik_Amazing},
      {"audioClipsmilik_Fabulous", &SmilikEvents::audioClipsmilik_Fabulous},
      {"audioClipsmilik_Fantastic", &SmilikEvents::audioClipsmilik_Fantastic},
      {"audioClipsmilik_GoodWork", &SmilikEvents::audioClipsmilik_GoodWork},
      {"audioClipsmilik_GreatJob", &SmilikEvents::audioClipsmilik_GreatJob},
      {"audioClipsmilik_IamProudOfYou", &SmilikEvents::audioClipsmilik_IamProudOfYou},
      {"audioClipsmilik_Impressive", &SmilikEvents::audioClipsmilik_Impressive},
      {"audioClipsmilik_NiceWork", &SmilikEvents::audioClipsmilik_NiceWork},
      {"audioClipsmilik_outstanding", &SmilikEvents::audioClipsmilik_outstanding},
      {"audioClipsmilik_ThatWasFun", &SmilikEvents::audioClipsmilik_ThatWasFun},
  };
}

// Picture bounds in the object's units: the largest frame of the animator's
// atlas (the pose changes, the touch outline should not), else the sprite's.
bool PictureBounds(const engine::Object& o, glm::vec2& min, glm::vec2& size) {
  if (auto* anim = o.GetComponent<engine::Animator>()) {
    const auto& atlas = anim->GetAtlas();
    glm::vec2 px(0.0f);
    // Width and height are maximised separately, so they may come from different frames: 300x200
    // and 250x400 give 300x400.
    for (const auto& [name, f] : atlas.frames) {
      px = glm::max(px, glm::vec2(static_cast<float>(f.frame.w), static_cast<float>(f.frame.h)));
    }
    // An atlas without frames leaves px at zero, and the sprite below is tried instead. The check
    // also keeps the division by pixelsPerUnit away from zero.
    if (px.x > 0.0f && px.y > 0.0f && atlas.pixelsPerUnit > 0.0f) {
      size = px / atlas.pixelsPerUnit;
      // The pivot is a fraction of the picture. With a size of 4x4 units and a pivot of (0.5,
      // 0.5), min is (-2, -2), which puts the object's position at the centre.
      min = -atlas.pivot * size;
      return true;
    }
  }
  if (auto* sprite = o.GetComponent<engine::SpriteRenderer>(); sprite && sprite->HasSprite()) {
    size = sprite->LocalSize();
    min = sprite->LocalMin();
    // An empty sprite size counts as no bounds, so the caller does not build an outline with no
    // area.
    return size.x > 0.0f && size.y > 0.0f;
  }
  return false;
}

}  // namespace

void SmilikEvents::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  auto& audio = engine::Engine::Get().audio();
  for (auto& [key, field] : ClipFields()) {
    // A key that is absent or not a string leaves its field as it was. The character still works,
    // because PlayClip skips an empty clip.
    auto it = settings.find(key);
    if (it != settings.end() && it->is_string()) this->*field = audio.Load(it->get<std::string>());
  }
}

void SmilikEvents::Awake() {
  AddTouchOutline();
  // The character's animation events call these by name.
  Register("PlaySound_Correct", [this] { PlaySound_Correct(); });
  Register("PlaySound_Incorrect", [this] { PlaySound_Incorrect(); });
  Register("PlaySound_OnTap", [this] { PlaySound_OnTap(); });
  Register("PlaySound_FinishedPuzzle", [this] { PlaySound_FinishedPuzzle(); });
  Register("PlaySound_FinishedPuzzle_DancingHands", [this] { PlaySound_FinishedPuzzle_DancingHands(); });
  Register("PlaySound_FinishedPuzzle_Clapping", [this] { PlaySound_FinishedPuzzle_Clapping(); });
  Register("PlaySound_Amazing", [this] { PlaySound_Amazing(); });
  Register("PlaySound_Fabulous", [this] { PlaySound_Fabulous(); });
  Register("PlaySound_Fantastic", [this] { PlaySound_Fantastic(); });
  Register("PlaySound_FinishedPuzzle_GoodJob", [this] { PlaySound_FinishedPuzzle_GoodJob(); });
}

void SmilikEvents::Start() {
  // The atlas may only have been read after our Awake.
  if (auto* area = object().GetComponent<engine::PolygonArea>(); area && area->points.empty()) {
    // Empty points mean that PictureBounds found nothing during Awake. The second attempt reuses
    // the area added then, and an outline that already has points is left alone.
    AddTouchOutline();
  }
}

void SmilikEvents::AddTouchOutline() {
  auto* area = object().GetComponent<engine::PolygonArea>();
  // The area is added before the bounds are known, so that Start can find it with empty points and
  // try again.
  if (!area) area = object().AddComponent<engine::PolygonArea>();
  glm::vec2 min, size;
  if (!PictureBounds(object(), min, size)) return;
  // An octagon around the round face: corners cut so a tap beside the face misses.
  const glm::vec2 c = min + size * 0.5f;
  const glm::vec2 h = size * 0.5f;
  const float k = 0.41f;  // tan(22.5°): a regular octagon's half side over its half width
  // The corners run around the centre from the lower end of the right edge. With half sizes of 2
  // and a centre at the origin, the first three are (2, -0.82), (2, 0.82) and (0.82, 2). A picture
  // that is not square gives an octagon stretched the same way.
  area->points = {{c.x + h.x, c.y - h.y * k}, {c.x + h.x, c.y + h.y * k}, {c.x + h.x * k, c.y + h.y},
                  {c.x - h.x * k, c.y + h.y}, {c.x - h.x, c.y + h.y * k}, {c.x - h.x, c.y - h.y * k},
                  {c.x - h.x * k, c.y - h.y}, {c.x + h.x * k, c.y - h.y}};
}

void SmilikEvents::OnDestroy() {
  // The Smilik is told while the pointer is still set. Clearing it afterwards keeps the null
  // checks in Update, IdleFor and OnPointerDown true to the state.
  if (m_smilik) m_smilik->OnCharacterDestroyed();
  m_smilik = nullptr;
}

void SmilikEvents::Update() {
  // m_smilik is null until something outside this class sets it. Without it the timer and the taps
  // do nothing, but the character is still kept on screen.
  if (m_smilik) m_smilik->DoTimer();
  Smilik::KeepOnScreen(&object());  // the window may change shape at any time
}

// The next wake-up comes from the idle timer that Update drives. With no Smilik there is no timer
// to wait for.
double SmilikEvents::IdleFor() const { return m_smilik ? m_smilik->IdleTimerDue() : engine::kIdleForever; }

// A tap is answered on the press. Drag and release are only logged.
void SmilikEvents::OnPointerDown(const engine::PointerEvent&) {
  engine().log().Info("SmilikEvents: OnPointerDown");
  if (m_smilik) m_smilik->OnPressed();
}

void SmilikEvents::OnPointerDrag(const engine::PointerEvent&) { engine().log().Info("SmilikEvents: OnPointerDrag"); }

void SmilikEvents::OnPointerUp(const engine::PointerEvent&) { engine().log().Info("SmilikEvents: OnPointerUp"); }

void SmilikEvents::PlayClip(const engine::AudioClipPtr& clip) {
  // Every PlaySound operation ends here, so the sound setting and unset clips are handled in this
  // one place.
  if (!Global::bSoundOn || !clip) return;
  auto& audio = engine().audio();
  if (const engine::Camera* cam = engine::Camera::Main(world())) {
    // The clip is placed at the main camera, not at the character. Without a camera there is no
    // position to use, so it plays without one.
    audio.PlayClipAtPoint(clip, cam->object().Position());
  } else {
    audio.PlayOneShot(clip);
  }
}

void SmilikEvents::PlayPraise() {
  // With sound off the rotation must not move on.
  if (!Global::bSoundOn) return;
  // GetAudioClip moves the counter even when the clip it returns is empty, so an unset phrase
  // costs one silent turn and the rotation goes on.
  PlayClip(GetAudioClip());
}

void SmilikEvents::PlaySound_Correct() { PlayClip(audioClipsmilikCorrectAnswer); }
void SmilikEvents::PlaySound_Incorrect() { PlayClip(audioClipsmilikWrongAnswer); }
void SmilikEvents::PlaySound_OnTap() { PlayClip(audioClipsmilik_OnTap); }
void SmilikEvents::PlaySound_FinishedPuzzle() { PlayClip(audioClipsmilik_uhaa); }
void SmilikEvents::PlaySound_FinishedPuzzle_DancingHands() { PlayClip(audioClipsmilik_DancingHands); }
void SmilikEvents::PlaySound_FinishedPuzzle_Clapping() { PlayClip(audioClipsmilik_Clapping); }
// This one plays its own clip directly and leaves the praise counter alone, although the same clip
// is also the fourth of the rotation.
void SmilikEvents::PlaySound_Amazing() { PlayClip(audioClipsmilik_Amazing); }
// This and the next two operations share the rotation, so the phrase heard depends on the saved
// counter and not on the operation's name.
void SmilikEvents::PlaySound_Fabulous() { PlayPraise(); }
void SmilikEvents::PlaySound_Fantastic() { PlayPraise(); }
void SmilikEvents::PlaySound_FinishedPuzzle_GoodJob() { PlayPraise(); }

// The counter holds the number of the phrase to play now, from 1 to 10. Each call picks that
// phrase and stores the number of the following one, with 10 leading back to 1. Call it only when
// a phrase is really to be played, since merely asking uses up a turn.
engine::AudioClipPtr SmilikEvents::GetAudioClip() {
  auto& store = engine().settings();
  const bool has = store.HasKey(kCounterKey);
  // A store without the key starts the rotation at the first phrase.
  const int n = has ? store.GetInt(kCounterKey) : 1;
  engine::AudioClipPtr clip;
  int next = 0;
  switch (n) {
    case 1:
      clip = audioClipsmilik_Fabulous;
      next = 2;
      break;
    case 2:
      clip = audioClipsmilik_Fantastic;
      next = 3;
      break;
    case 3:
      clip = audioClipsmilik_GreatJob;
      next = 4;
      break;
    case 4:
      clip = audioClipsmilik_Amazing;
      next = 5;
      break;
    case 5:
      clip = audioClipsmilik_ThatWasFun;
      next = 6;
      break;
    case 6:
      clip = audioClipsmilik_IamProudOfYou;
      next = 7;
      break;
    case 7:
      clip = audioClipsmilik_GoodWork;
      next = 8;
      break;
    case 8:
      clip = audioClipsmilik_outstanding;
      next = 9;
      break;
    case 9:
      clip = audioClipsmilik_Impressive;
      next = 10;
      break;
    case 10:
      clip = audioClipsmilik_NiceWork;
      next = 1;
      break;
    // Only a stored value outside 1 to 10 gets here. 11 goes back to 1 at once, while -3 climbs by
    // one per call and plays the first phrase until the counter is in range again.
    default:
      clip = audioClipsmilik_Fabulous;
      next = n >= 10 ? 1 : n + 1;  // n >= 10 here means n + 1 > 10, without overflow
      break;
  }
  // Saved on each call, so the rotation continues from the same place after a restart.
  store.SetInt(kCounterKey, next);
  store.Save();
  return clip;
}

void SmilikScript::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  // The name must be settled before the prefetch below, which has to ask for the same template
  // that Awake instantiates. A missing or non-string entry keeps the default.
  if (auto t = settings.find("template"); t != settings.end() && t->is_string()) template_ = t->get<std::string>();
  // The character's pictures decode while the rest of the screen is built.
  world().PrefetchTemplate(template_);
}

void SmilikScript::Awake() {
  copy = world().Instantiate(template_);
  // On failure copy stays null and mascot_ is not made. LateUpdate and Place both test copy, so
  // the component then does nothing.
  if (!copy) {
    engine().log().Error("SmilikScript: the template \"" + template_ + "\" could not be made");
    return;
  }
  animator = copy->GetComponentInChildren<engine::Animator>(true);
  glm::vec3 p = copy->Position();
  // The offsets are added to the template's own x and y, but the depth is replaced: a template at
  // (1, 1, 3) gives (8, -3, -7.5). Place starts from this spot each time.
  spot_ = glm::vec3(p.x + kOffsetX, p.y + kOffsetY, SMILIK_LAYERZ);
  copy->SetPosition(spot_);
  // Taps answered as on the puzzle screen; no idle animation here.
  mascot_ = std::make_unique<Smilik>();
  mascot_->Adopt(copy);
  mascot_->m_timerActive = false;
}

namespace {

struct Box {
  glm::vec2 lo{0.0f}, hi{0.0f};
  // The shared area of two boxes, or zero when they only touch or lie apart. Both sides must be
  // tested, because two negative differences would multiply to a positive area. For (0,0)-(4,2)
  // and (3,1)-(6,5) the difference is (1, 1), so the area is 1.
  float Overlap(const Box& o) const {
    const glm::vec2 d = glm::min(hi, o.hi) - glm::max(lo, o.lo);
    return d.x > 0.0f && d.y > 0.0f ? d.x * d.y : 0.0f;
  }
};

// The output rectangles of the controls on the drawn canvases.
std::vector<Box> Controls(engine::Engine& eng) {
  std::vector<Box> out;
  engine::UiSystem& ui = eng.ui();
  for (engine::UiCanvas* c : ui.Canvases()) {
    if (!c->ActiveAndEnabled() || !c->IsRoot()) continue;
    for (const engine::UiLaidOut& at : ui.Layout(*c)) {
      // A laid-out entry may have no object, and plain pictures or texts have no UiSelectable.
      // Only active controls count as something the character must not cover.
      auto* sel = at.object ? at.object->GetComponent<engine::UiSelectable>() : nullptr;
      if (!sel || !sel->ActiveAndEnabled()) continue;
      const glm::vec2 a = at.ToScreen(at.min), b = at.ToScreen(at.min + at.size);
      // The corners are sorted again after the conversion, so that lo stays below hi even if
      // ToScreen turns an axis round. Overlap relies on that.
      out.push_back({glm::min(a, b), glm::max(a, b)});
    }
  }
  return out;
}

// The character's touch outline on the output.
std::optional<Box> OnScreen(const engine::Object& character, const engine::Camera& cam) {
  const auto* area = character.GetComponentInChildren<engine::Area>();
  if (!area) return std::nullopt;
  const auto outline = area->WorldOutline();
  if (outline.empty()) return std::nullopt;
  Box b;
  // The box starts at the first outline point. Starting from zero would stretch it to the corner
  // of the output. The empty check above makes front() valid.
  b.lo = b.hi = glm::vec2(cam.WorldToScreenPoint(glm::vec3(outline.front(), 0.0f)));
  for (const glm::vec2& q : outline) {
    const glm::vec2 s(cam.WorldToScreenPoint(glm::vec3(q, 0.0f)));
    b.lo = glm::min(b.lo, s);
    b.hi = glm::max(b.hi, s);
  }
  return b;
}

}  // namespace

void SmilikScript::LateUpdate() {
  const engine::Camera* cam = engine::Camera::Main(world());
  // placedFor_ starts at zero, so the first frame with a real screen size places the character.
  // After that, Place runs from here once per new size.
  if (!cam || !copy || cam->ScreenSize() == placedFor_) return;
  placedFor_ = cam->ScreenSize();
  Place();
}

void SmilikScript::Place() {
  const engine::Camera* cam = engine::Camera::Main(world());
  if (!cam || !copy) return;
  // Each placement starts from the original spot, so earlier moves do not add up and the character
  // returns there when the screen has room again. KeepOnScreen must come before the measuring
  // below, as it may change where the outline lies.
  copy->SetPosition(spot_);
  Smilik::KeepOnScreen(copy);
  const auto at = OnScreen(*copy, *cam);
  if (!at) return;
  const std::vector<Box> controls = Controls(engine());
  const glm::vec2 out = cam->ScreenSize();
  const glm::vec2 size = at->hi - at->lo;
  // On a 1280x720 output the margin is 14.4, taken from the shorter side.
  const float margin = 0.02f * std::min(out.x, out.y);
  // Where the character's lower-left corner goes on the output: its own spot
  // first, then along the bottom from the right, then up the sides.
  std::vector<glm::vec2> corners{at->lo};
  const float right = out.x - margin - size.x, top = out.y - margin - size.y;
  // f runs from the right end to the left. For a character 200 wide on a 1280x720 output, the x
  // values are 1065.6, 540 and 14.4.
  for (float f : {0.0f, 0.5f, 1.0f}) corners.push_back({right + (margin - right) * f, margin});
  for (float f : {0.25f, 0.5f, 0.75f}) {
    // At each height the right side is tried before the left. The bottom corners are already in
    // the list, so these start a quarter of the way up.
    corners.push_back({right, margin + (top - margin) * f});
    corners.push_back({margin, margin + (top - margin) * f});
  }
  glm::vec2 best = at->lo;
  float bestCover = -1.0f;
  for (const glm::vec2& c : corners) {
    const Box b{c, c + size};
    float cover = 0.0f;
    // The overlaps are summed, so a place under two stacked controls counts twice.
    for (const Box& k : controls) cover += k.Overlap(b);
    // A bestCover of -1 means that nothing has been tried yet. The strict comparison keeps the
    // earlier corner on a tie, which makes the list above an order of preference.
    if (bestCover < 0.0f || cover < bestCover) {
      best = c;
      bestCover = cover;
    }
    // The first free corner wins. If none is free, the loop runs to the end and the least covered
    // one is kept.
    if (cover == 0.0f) break;
  }
  // Moved on the output, then back into the world at the character's depth.
  const glm::vec3 p = copy->Position();
  const glm::vec3 s = cam->WorldToScreenPoint(p);
  // The object's position is not its lower-left corner, so the difference between the corners is
  // applied to it. With the position at (900, 200), the old corner at (800, 100) and the new one
  // at (14.4, 14.4), it moves to (114.4, 114.4).
  const glm::vec3 moved = cam->ScreenToWorldPoint(glm::vec3(glm::vec2(s) + (best - at->lo), s.z));
  copy->SetPosition(glm::vec3(moved.x, moved.y, p.z));
}
