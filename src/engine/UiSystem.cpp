// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"

namespace engine {

// Binds component names to the interface, sound, animation and particle types, then places
// interface elements and routes input to them. A canvas tree becomes a flat list of screen
// transforms with parents ahead of their children, and hit tests read that list from its end.
// PreUpdate turns the frame's pointer changes into a pressed target, which then gets the down,
// drag and up events, and passes typed text to the focused field. Layouts are cached per canvas
// only while input is handled, and dropped around each handler; later in that frame every query
// lays out afresh.
void RegisterInterfaceComponents(ComponentRegistry& r) {
  r.Register<UiCanvas>("Canvas");
  r.Register<UiRect>("Rect");
  r.Register<UiGrid>("Grid");
  r.Register<UiImage>("Image");
  r.Register<UiButton>("Button");
  r.Register<UiText>("Text");
  r.Register<UiSlider>("Slider");
  r.Register<UiToggle>("Toggle");
  r.Register<UiInputField>("InputField");
  r.Register<AudioSource>("AudioSource");
  r.Register<AudioListener>("AudioListener");
  r.Register<Animator>("Animator");
  r.Register<ParticleSystem>("ParticleSystem");
}

namespace {
glm::mat3 Translate(glm::vec2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}
// Positive degrees turn counter-clockwise, as the reference space has y pointing up.
glm::mat3 Rotate(float degrees) {
  const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  glm::mat3 m(1.0f);
  m[0] = {c, s, 0.0f};
  m[1] = {-s, c, 0.0f};
  return m;
}
glm::mat3 Scale2(glm::vec2 s) {
  glm::mat3 m(1.0f);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}

// The element takes presses when it shows something or is a control.
bool TakesPointer(const Object& o, glm::vec2 screen) {
  auto* rect = o.GetComponent<UiRect>();
  if (!rect || !rect->raycast || !rect->Enabled()) return false;
  bool graphic = false;
  for (const auto& c : o.Components()) {
    if (!c->Enabled()) continue;
    if (dynamic_cast<UiImage*>(c.get()) || dynamic_cast<UiText*>(c.get()) || dynamic_cast<UiSelectable*>(c.get())) {
      graphic = true;
    }
  }
  if (!graphic) return false;
  // Each enabled filter on the object can veto the press; one refusal is enough, and the hit test
  // goes on to what lies beneath.
  for (const auto& c : o.Components()) {
    if (!c->Enabled()) continue;
    if (auto* f = dynamic_cast<UiRaycastFilter*>(c.get())) {
      if (!f->IsRaycastLocationValid(screen, Camera::Main(o.world()))) return false;
    }
  }
  return true;
}

// The part of the canvas clear of notches and rounded corners, in reference
// units; a side without an inset is unbounded, so nothing there moves.
struct SafeRect {
  glm::vec2 min{-std::numeric_limits<float>::infinity()}, max{std::numeric_limits<float>::infinity()};
};

// The shape a canvas is laid out for.
enum class Shape { Landscape, Portrait, Short };

// The placement an element has for the shape (a short screen starts from the portrait one).
UiRect::Placement PlacementFor(const UiRect& r, Shape shape) {
  if (shape == Shape::Short && r.shortPlace) return *r.shortPlace;
  if (shape != Shape::Landscape && r.portrait) return *r.portrait;
  return {r.anchorMin, r.anchorMax, r.offsetMin, r.offsetMax};
}

// Appends the element and then its subtree to `out`. `pmin` and `psize` are the parent's rectangle
// in reference units, while `parent` maps those units to output pixels, so turns and scales never
// alter the rectangles themselves. `tint` and `zoom` arrive by value and build up on the way down
// without leaking to siblings.
void LayOut(const Object& o, glm::vec2 pmin, glm::vec2 psize, const glm::mat3& parent, glm::vec4 tint, int depth,
            std::vector<UiLaidOut>& out, bool includeHidden, Shape shape, float zoom, const SafeRect& safe) {
  if ((!o.ActiveSelf() && !includeHidden) || o.Destroyed()) return;
  UiLaidOut at;
  at.object = const_cast<Object*>(&o);
  at.depth = depth;
  float rotation = 0.0f;
  if (auto* r = o.GetComponent<UiRect>()) {
    const UiRect::Placement place = PlacementFor(*r, shape);
    const glm::vec2 aMin = place.anchorMin, aMax = place.anchorMax;
    // An axis that fills its parent (a backdrop, a cover) keeps the whole of
    // it; any other is placed in the part of the parent clear of the insets,
    // so a button pinned to a screen edge stays where a finger can reach it.
    glm::vec2 bmin = pmin, bsize = psize;
    for (int i = 0; i < 2; ++i) {
      if (aMin[i] <= 0.0f && aMax[i] >= 1.0f) continue;
      const float lo = std::max(pmin[i], safe.min[i]), hi = std::min(pmin[i] + psize[i], safe.max[i]);
      // Insets that leave nothing of the parent on this axis are ignored, so the size stays
      // positive and the whole parent is used.
      if (hi <= lo) continue;
      bmin[i] = lo;
      bsize[i] = hi - lo;
    }
    // In a parent 1000 wide with both anchors at 0.5 and offsets -50 and 50, the element spans 450
    // to 550. With a left inset of 100 the base becomes 100 to 1000, and the span moves to 500 to
    // 600.
    const glm::vec2 mn = bmin + aMin * bsize + place.offsetMin;
    const glm::vec2 mx = bmin + aMax * bsize + place.offsetMax;
    at.min = mn;
    at.size = mx - mn;
    at.pivot = r->pivot;
    rotation = r->rotation;
  } else {
    at.min = pmin;
    at.size = psize;
  }
  glm::vec2 scale(o.LocalScale());
  // Scale and tint go in before the transform is built and the children are visited, so a pressed
  // or greyed control carries everything under it along. A disabled component adds neither.
  if (auto* sel = o.GetComponent<UiSelectable>(); sel && sel->Enabled()) {
    scale *= sel->StateScale();
    tint *= sel->StateTint();
  }
  const glm::quat q = o.LocalRotation();
  // Takes the turn about z out of the quaternion; for a pure z rotation it gives back that angle.
  const float zTurn = glm::degrees(std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)));
  const glm::vec2 pivotPoint = at.min + at.pivot * at.size;
  // Read from right to left: the pivot goes to the origin, the element is scaled and turned there,
  // then moved back with the local position added. The position is therefore in the parent's
  // units, untouched by the element's own scale and turn.
  at.toScreen = parent * Translate(pivotPoint + glm::vec2(o.LocalPosition())) * Rotate(rotation + zTurn) *
                Scale2(scale) * Translate(-pivotPoint);
  at.tint = tint;
  at.zoom = zoom;
  out.push_back(at);
  const glm::mat3 m = at.toScreen;
  const glm::vec2 mn = at.min, sz = at.size;
  if (auto* grid = o.GetComponent<UiGrid>(); grid && grid->Enabled()) {
    std::vector<const Object*> shown;
    for (const auto& child : o.Children()) {
      // Inactive children get no cell even with includeHidden, so the grid closes up around them.
      if (child->ActiveSelf() && !child->Destroyed()) shown.push_back(child.get());
    }
    const int n = static_cast<int>(shown.size());
    const UiGrid::Cells g = grid->Choose(n, sz);
    const glm::vec2 cell = grid->cell * g.scale, gap = grid->gap * g.scale;
    // Centres the block of rows, y pointing up. Two rows of 440 with a gap of 50 make 930, so the
    // top edge is 465 above the middle and the row centres lie 245 above and below it.
    const float top = mn.y + sz.y * 0.5f + (g.rows * cell.y + (g.rows - 1) * gap.y) * 0.5f;
    for (int k = 0; k < n; ++k) {
      const int row = k / g.columns, col = k % g.columns;
      // A last row that is not full is centred by its own count: 5 children in 3 columns leave 2
      // in row 1, which at cell 400 and gap 60 span 860 and start 430 left of the middle.
      const int inRow = std::min(g.columns, n - row * g.columns);
      const float left = mn.x + sz.x * 0.5f - (inRow * cell.x + (inRow - 1) * gap.x) * 0.5f;
      const glm::vec2 centre{left + col * (cell.x + gap.x) + cell.x * 0.5f,
                             top - row * (cell.y + gap.y) - cell.y * 0.5f};
      if (!grid->scaleCells) {
        LayOut(*shown[static_cast<size_t>(k)], centre - cell * 0.5f, cell, m, tint, depth + 1, out, includeHidden,
               shape, zoom, safe);
        continue;
      }
      // The child keeps the cell's own size and the whole cell is scaled, so
      // its texts and marks shrink or grow with it.
      const glm::mat3 cm = m * Translate(centre) * Scale2(glm::vec2(g.scale)) * Translate(-centre);
      // Scaled cells have a frame of their own: the grid's area keeps them clear.
      LayOut(*shown[static_cast<size_t>(k)], centre - grid->cell * 0.5f, grid->cell, cm, tint, depth + 1, out,
             includeHidden, shape, zoom * g.scale, SafeRect{});
    }
    // The grid has placed the children itself, so a fold on the same object has no effect.
    return;
  }
  if (auto* r = o.GetComponent<UiRect>(); r && r->fold && shape == Shape::Short) {
    // Each child's place in the column, the part it falls in by its middle,
    // and how far down that part's top lies from the column's top.
    const UiRect::Fold& f = *r->fold;
    float top[2] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    auto partOf = [&](const Object& child) -> std::pair<int, float> {
      const auto* cr = child.GetComponent<UiRect>();
      // Without a rectangle of its own a child fills the whole column, so it counts as left part
      // with its top at the column's top.
      if (!cr) return {0, f.column.y};
      const UiRect::Placement p = PlacementFor(*cr, shape);
      const float y0 = p.anchorMin.y * f.column.y + p.offsetMin.y, y1 = p.anchorMax.y * f.column.y + p.offsetMax.y;
      // The middle decides the part, so a child straddling the fold is never split. With `at`
      // 1000, a child from 900 to 1200 has its middle at 1050 and goes left.
      return {(y0 + y1) * 0.5f >= f.at ? 0 : 1, std::max(y0, y1)};
    };
    for (const auto& child : o.Children()) {
      if ((!child->ActiveSelf() && !includeHidden) || child->Destroyed()) continue;
      const auto [part, childTop] = partOf(*child);
      top[part] = std::max(top[part], childTop);
    }
    const float half = sz.x * 0.5f;
    for (const auto& child : o.Children()) {
      const int part = partOf(*child).first;
      // Shifts the column so that the part's highest child ends at the rectangle's top, and
      // centres it in its half. This loop also meets hidden children, whose part may have no top
      // yet (still minus infinity); LayOut returns on them before using the origin.
      const glm::vec2 origin{mn.x + part * half + (half - f.column.x) * 0.5f, mn.y + sz.y - top[part]};
      LayOut(*child, origin, f.column, m, tint, depth + 1, out, includeHidden, shape, zoom, SafeRect{});
    }
    return;
  }
  for (const auto& child : o.Children()) {
    if (auto* nested = child->GetComponent<UiCanvas>(); nested && !nested->Enabled() && !includeHidden) continue;
    LayOut(*child, mn, sz, m, tint, depth + 1, out, includeHidden, shape, zoom, safe);
  }
}
}  // namespace

float UiSystem::ScaleOf(const UiCanvas& canvas) const {
  const glm::vec2 s = ScreenSize();
  if (canvas.InShort()) {
    // Output pixels per reference unit. The smaller ratio wins, so both shortHeight and shortWidth
    // units fit on the screen. The division relies on InShort() holding only for a positive
    // shortHeight.
    const float byHeight = s.y / canvas.shortHeight;
    return canvas.shortWidth > 0.0f ? std::min(byHeight, s.x / canvas.shortWidth) : byHeight;
  }
  if (canvas.portraitWidth > 0.0f && s.y > s.x) {
    // On a 1080x1920 screen, a portrait width of 1080 alone gives scale 1; a portrait height of
    // 2400 gives 0.8, which wins, and the canvas becomes 1350x2400 units.
    const float byWidth = s.x / canvas.portraitWidth;
    return canvas.portraitHeight > 0.0f ? std::min(byWidth, s.y / canvas.portraitHeight) : byWidth;
  }
  return Scale();
}

const UiCanvas* UiSystem::CanvasOf(const Object& element) {
  const UiCanvas* root = nullptr;
  for (const Object* o = &element; o; o = o->Parent()) {
    // The walk goes on past the first canvas found, so the outermost one wins: nested canvases
    // share its scale. Null when there is no canvas above.
    if (auto* c = o->GetComponent<UiCanvas>()) root = c;
  }
  return root;
}

float UiSystem::ScaleFor(const Object& element) const {
  const UiCanvas* canvas = CanvasOf(element);
  return canvas ? ScaleOf(*canvas) : Scale();
}

// Warns once for each pair of object name and text, so a text measured again and again does not
// flood the log. A change of box alone is not reported anew.
void UiSystem::ReportOverflow(const std::string& object, const std::string& text, glm::ivec2 need, glm::ivec2 box) {
  for (const auto& o : overflows_) {
    if (o.object == object && o.text == text) return;
  }
  overflows_.push_back({object, text, need, box});
  engine_.log().Warning("text: \"" + text.substr(0, 60) + "\" on " + object + " needs " + std::to_string(need.x) + "x" +
                        std::to_string(need.y) + " px, its box is " + std::to_string(box.x) + "x" +
                        std::to_string(box.y));
}

UiSystem::UiSystem(Engine& engine) : engine_(engine), fonts_(engine.log()) {
  engine_.world().AddSystem(this);
  // The input may not exist yet; Add and PreUpdate try again until it does.
  Connect();
}

UiSystem::~UiSystem() {
  *alive_ = false;
  // The claimer and locator handles mean something only once Connect has run, and the input is
  // asked for again because it may already be gone.
  if (connected_) {
    if (Input* input = engine_.input()) {
      input->RemovePressClaimer(claimer_);
      input->RemoveLocator(locator_);
    }
  }
}

void UiSystem::Connect() {
  Input* input = engine_.input();
  if (connected_ || !input) return;
  connected_ = true;
  // The callbacks hold a bare `this`, so they check the shared flag first and touch the system
  // only while it lives. Holding it weakly keeps them from prolonging the flag's life.
  std::weak_ptr<bool> alive = alive_;
  claimer_ = input->AddPressClaimer([this, alive](glm::vec2 screen) {
    auto a = alive.lock();
    return a && *a && Hit(screen) != nullptr;
  });
  locator_ = input->AddLocator([this, alive](Object& o) -> std::optional<glm::vec2> {
    auto a = alive.lock();
    if (!a || !*a) return std::nullopt;
    if (!o.GetComponent<UiRect>()) return std::nullopt;
    auto at = Locate(o);
    if (!at) return std::nullopt;
    return at->Center();
  });
}

glm::vec2 UiSystem::ScreenSize() const {
  if (Renderer* r = engine_.renderer()) {
    const glm::vec2 s = r->Size();
    if (s.x > 0.0f && s.y > 0.0f) return s;
  }
  // Used without a renderer, or while its size is still zero on either axis.
  return screenOverride_;
}

void UiSystem::Add(UiCanvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
  Connect();
}

void UiSystem::Remove(UiCanvas* c) {
  std::erase(canvases_, c);
  // The cache is keyed by the canvas's address, so an entry left behind could be taken for a later
  // canvas at the same address.
  ForgetLayouts();
}

// The result refers either to the caller's `fresh` or to the cache. Keep `fresh` alive while
// reading it, and do not hold the reference across anything that calls ForgetLayouts.
const std::vector<UiLaidOut>& UiSystem::LaidOut(const UiCanvas& canvas, std::vector<UiLaidOut>& fresh) const {
  const uint64_t frame = engine_.clock().Frame();
  if (frame == inputEndedFrame_) {
    fresh = Layout(canvas);
    return fresh;
  }
  if (laidOutFrame_ != frame) {
    ForgetLayouts();
    laidOutFrame_ = frame;
  }
  auto it = laidOut_.find(&canvas);
  if (it == laidOut_.end()) it = laidOut_.emplace(&canvas, Layout(canvas)).first;
  return it->second;
}

std::vector<UiLaidOut> UiSystem::Layout(const UiCanvas& canvas, bool includeHidden) const {
  std::vector<UiLaidOut> out;
  const glm::vec2 screen = ScreenSize();
  const float s = ScaleOf(canvas);
  // No usable scale gives an empty list, without even the canvas's own entry, and avoids dividing
  // by zero below.
  if (s <= 0.0f) return out;
  const Shape shape = canvas.InShort() ? Shape::Short : canvas.InPortrait() ? Shape::Portrait : Shape::Landscape;
  const glm::vec2 ref{screen.x / s, screen.y / s};
  const glm::mat3 root = Scale2(glm::vec2(s));
  // The canvas object is the whole screen; its children lay out inside it.
  UiLaidOut whole;
  whole.object = &canvas.object();
  whole.toScreen = root;
  whole.size = ref;
  out.push_back(whole);
  SafeRect safe;
  // Insets come in output pixels: 120 px on the left at scale 1.5 keeps 80 reference units clear.
  if (safeArea_.left > 0.0f) safe.min.x = safeArea_.left / s;
  if (safeArea_.bottom > 0.0f) safe.min.y = safeArea_.bottom / s;
  if (safeArea_.right > 0.0f) safe.max.x = ref.x - safeArea_.right / s;
  if (safeArea_.top > 0.0f) safe.max.y = ref.y - safeArea_.top / s;
  for (const auto& child : canvas.object().Children()) {
    if (auto* nested = child->GetComponent<UiCanvas>(); nested && !nested->Enabled() && !includeHidden) continue;
    LayOut(*child, glm::vec2(0.0f), ref, root, glm::vec4(1.0f), 1, out, includeHidden, shape, 1.0f, safe);
  }
  return out;
}

// Finds an element only under an active, enabled root canvas and only if the layout reached it;
// one hidden by an inactive parent gives nullopt.
std::optional<UiLaidOut> UiSystem::Locate(const Object& element) const {
  for (UiCanvas* c : canvases_) {
    if (!c->ActiveAndEnabled() || !c->IsRoot()) continue;
    if (&c->object() != &element && !element.IsDescendantOf(&c->object())) continue;
    std::vector<UiLaidOut> fresh;
    for (const UiLaidOut& at : LaidOut(*c, fresh)) {
      if (at.object == &element) return at;
    }
  }
  return std::nullopt;
}

Object* UiSystem::Hit(glm::vec2 screen) const {
  std::vector<UiCanvas*> order;
  for (UiCanvas* c : canvases_) {
    if (c->ActiveAndEnabled() && c->IsRoot()) order.push_back(c);
  }
  // Topmost first: higher sort order, then the later of equals (drawn last).
  std::stable_sort(order.begin(), order.end(), [](UiCanvas* a, UiCanvas* b) { return a->sortOrder > b->sortOrder; });
  std::vector<UiCanvas*> top;
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j < order.size() && order[j]->sortOrder == order[i]->sortOrder) ++j;
    // Reverses each run of equal sort orders: canvases a and b at 5 and c at 0, added in that
    // order, are tried as b, a, c.
    for (size_t k = j; k > i; --k) top.push_back(order[k - 1]);
    i = j;
  }
  for (UiCanvas* c : top) {
    std::vector<UiLaidOut> fresh;
    const auto& laid = LaidOut(*c, fresh);
    for (auto it = laid.rbegin(); it != laid.rend(); ++it) {
      // Depth 0 is the canvas itself, which covers the whole screen and would otherwise be a
      // candidate everywhere.
      if (it->depth == 0) continue;
      if (it->Contains(screen) && TakesPointer(*it->object, screen)) return it->object;
    }
  }
  return nullptr;
}

// Climbs to the nearest enabled control below the root canvas, so a press on a button's label
// reaches the button. A control that is not interactable still counts, which keeps the press from
// going to one above it. With no control, the hit element itself gets the events.
Object* UiSystem::PointerTarget(Object* hit) const {
  for (Object* o = hit; o; o = o->Parent()) {
    if (o->GetComponent<UiCanvas>() && o->GetComponent<UiCanvas>()->IsRoot()) break;
    if (auto* sel = o->GetComponent<UiSelectable>(); sel && sel->ActiveAndEnabled()) return o;
  }
  return hit;
}

// Tests the rectangle alone: other elements covering it and raycast settings play no part.
bool UiSystem::Over(const Object& element, glm::vec2 screen) const {
  auto at = Locate(element);
  return at && at->Contains(screen);
}

PointerEvent UiSystem::Event(glm::vec2 screen) const {
  PointerEvent e;
  e.screen = screen;
  e.pointerId = pressedId_;
  if (const Camera* cam = Camera::Main(engine_.world())) {
    e.world = cam->ScreenToWorldPoint(glm::vec3(screen, 0.0f));
  }
  return e;
}

Object* UiSystem::Pressed() const { return engine_.world().IsAlive(pressed_) ? pressed_ : nullptr; }

void UiSystem::SetFocus(UiInputField* field) {
  if (focused_ == field) return;
  UiInputField* old = focused_;
  // The new field is in place before the old one ends its edit, so whatever onEndEdit sets off
  // already sees the new focus.
  focused_ = field;
  if (old && old->Focused()) old->EndEdit();
}

void UiSystem::Deliver(Object* target, glm::vec2 screen, void (Component::*handler)(const PointerEvent&)) {
  // A handler may add components; the ones there now are called.
  std::vector<Component*> comps;
  for (const auto& c : target->Components()) comps.push_back(c.get());
  const PointerEvent e = Event(screen);
  for (Component* c : comps) {
    // An earlier handler may have moved or hidden elements, so each one starts without cached
    // layouts. The enabled check comes just before the call for the same reason: a component
    // switched off by an earlier handler is skipped.
    ForgetLayouts();
    if (c->ActiveAndEnabled()) (c->*handler)(e);
  }
  ForgetLayouts();
}

void UiSystem::PointerDown(glm::vec2 screen, int id) {
  pointer_ = screen;
  held_ = true;
  pressedId_ = id;
  Object* hit = Hit(screen);
  pressed_ = hit ? PointerTarget(hit) : nullptr;
  // A press anywhere but on the field being edited ends its edit.
  if (focused_ && (!pressed_ || &focused_->object() != pressed_)) focused_->EndEdit();
  // Ending the edit can run other code; if that destroys the pressed object, OnObjectDestroyed has
  // cleared pressed_ and nothing is delivered.
  if (pressed_) Deliver(pressed_, screen, &Component::OnPointerDown);
}

void UiSystem::PointerMove(glm::vec2 screen) { pointer_ = screen; }

void UiSystem::PointerUp(glm::vec2 screen) {
  pointer_ = screen;
  held_ = false;
  // The release goes to the element that took the press, wherever the pointer is now. pressed_ is
  // cleared before delivery, so the handler already finds Pressed() null.
  Object* target = Pressed();
  pressed_ = nullptr;
  if (target) Deliver(target, screen, &Component::OnPointerUp);
}

void UiSystem::PreUpdate() {
  Connect();
  fonts_.Refresh();
  Input* input = engine_.input();
  if (!input) return;
  // Changes are replayed in order, so a press and release within one frame both arrive.
  for (const PointerChange& ch : input->PointerChanges()) {
    switch (ch.action) {
      case PointerAction::Down:
        PointerDown(ch.position, input->PointerId());
        break;
      case PointerAction::Move:
        PointerMove(ch.position);
        break;
      case PointerAction::Up:
        PointerUp(ch.position);
        break;
    }
  }
  // Drag is sent every frame while the pointer is held, moved or not, including the frame of the
  // press.
  if (held_) {
    if (Object* target = Pressed()) Deliver(target, pointer_, &Component::OnPointerDrag);
  }
  if (focused_) {
    if (!input->TypedText().empty()) focused_->Type(input->TypedText());
    // Focus is tested again before each step, as handling the typed text or the backspace may have
    // ended it.
    if (focused_ && input->KeyPressed(Key::Backspace)) focused_->Backspace();
    if (focused_ && (input->KeyPressed(Key::Return) || input->KeyPressed(Key::Escape))) focused_->EndEdit();
  }
  // The updates that follow move things: no more sharing this frame.
  inputEndedFrame_ = engine_.clock().Frame();
  ForgetLayouts();
}

void UiSystem::OnObjectDestroyed(Object& o) {
  // Cached entries hold bare object pointers, so they must go before the object does. A destroyed
  // field just loses focus here, without EndEdit being called.
  if (!laidOut_.empty()) ForgetLayouts();
  if (pressed_ == &o) pressed_ = nullptr;
  if (focused_ && &focused_->object() == &o) focused_ = nullptr;
}

}  // namespace engine
