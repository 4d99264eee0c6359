// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Areas.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"

namespace engine {

namespace {
// Takes the first two elements and ignores further ones. It is all or nothing: a missing or
// non-numeric element yields the whole fallback, so [3, "x"] never gives a half-read vector.
glm::vec2 ReadVec2(const nlohmann::json& v, glm::vec2 fallback) {
  if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return fallback;
  return {v[0].get<float>(), v[1].get<float>()};
}

// Even-odd rule: counts the edges that a ray from p towards +x crosses, an odd count meaning
// inside. For the square (0,0) to (2,2) and p = (1,1), only the edge at x = 2 lies to the right,
// so the answer flips once to true. An empty outline never enters the loop, so the wrapped start
// value of j is not used.
bool PointInPolygon(const std::vector<glm::vec2>& poly, glm::vec2 p) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const glm::vec2 a = poly[i], b = poly[j];
    // The first test is half-open (a vertex level with p counts as not above), so a vertex shared
    // by two edges is not counted twice. It also rules out a.y == b.y, which keeps the division
    // from dividing by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Twice the signed area of the triangle o, a, b: the sign tells on which side of the line o-a the
// point b lies, and 0 means all three are in line. For (0,0), (1,0), (0,1) it is 1.
float Cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Two segments properly cross when each has its ends on strictly opposite sides of the other.
// Touching counts as well: the fallback accepts an end that is in line with the other segment and
// within its bounding box, as (1,0) on the segment from (0,0) to (2,0).
bool SegmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
  const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  auto on = [](glm::vec2 p, glm::vec2 q, glm::vec2 r, float cr) {
    return cr == 0.0f && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  return on(c, d, a, d1) || on(c, d, b, d2) || on(a, b, c, d3) || on(a, b, d, d4);
}

void Notify(Object& o, Object& other, bool enter) {
  // A copy: a handler may add or remove components.
  std::vector<Component*> cs;
  for (auto& c : o.Components()) cs.push_back(c.get());
  for (Component* c : cs) {
    if (!c->ActiveAndEnabled()) continue;
    if (enter) {
      c->OnOverlapEnter(other);
    } else {
      c->OnOverlapExit(other);
    }
  }
}

template <class F>
void ForEachComponent(Object& o, F f) {
  std::vector<Component*> cs;
  for (auto& c : o.Components()) cs.push_back(c.get());
  for (Component* c : cs) {
    // Asked just before each call, not while copying, so a component that an earlier handler
    // switched off is passed over.
    if (c->ActiveAndEnabled()) f(*c);
  }
}
}  // namespace

std::vector<glm::vec2> Area::WorldOutline() const {
  std::vector<glm::vec2> out;
  for (glm::vec2 p : LocalOutline()) out.push_back(glm::vec2(object().TransformPoint({p, 0.0f})));
  return out;
}

// The middle of the outline's bounding box, not the mean of its points: a triangle (0,0), (4,0),
// (0,2) gives (2,1). Without an outline the object's own position stands in.
glm::vec2 Area::WorldCentre() const {
  const auto pts = WorldOutline();
  if (pts.empty()) return glm::vec2(object().Position());
  glm::vec2 lo = pts[0], hi = pts[0];
  for (glm::vec2 p : pts) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return (lo + hi) * 0.5f;
}

bool Area::ContainsWorldPoint(glm::vec2 p) const {
  const auto poly = WorldOutline();
  return poly.size() >= 3 && PointInPolygon(poly, p);
}

bool Area::Overlaps(const Area& other) const {
  const auto a = WorldOutline(), b = other.WorldOutline();
  if (a.size() < 3 || b.size() < 3) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      // The modulo joins the last point back to the first, so the closing edge is tested too.
      if (SegmentsCross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
    }
  }
  // No edges cross: one lies wholly inside the other, or they are apart.
  return PointInPolygon(b, a[0]) || PointInPolygon(a, b[0]);
}

void BoxArea::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  if (auto v = s.find("size"); v != s.end()) {
    size = ReadVec2(*v, size);
    fitted_ = false;
  }
  if (auto v = s.find("offset"); v != s.end()) {
    offset = ReadVec2(*v, offset);
    fitted_ = false;
  }
}

// The offset in effect is stored before fitted_ is cleared. While fitted, it comes from the
// sprite, and afterwards Offset() returns the stored field, so without this order the box could
// jump when only its size was meant to change.
void BoxArea::SetSize(glm::vec2 s) {
  offset = Offset();
  size = s;
  fitted_ = false;
}

// Takes a snapshot of the sprite's bounds: with fitted_ cleared, later sprite changes no longer
// move the box. A minimum of (-1,0) and a size of (2,4) give the offset (0,2). Without a sprite
// nothing changes and the result is false.
bool BoxArea::FitToSprite() {
  auto* sprite = object().GetComponent<SpriteRenderer>();
  if (!sprite || !sprite->HasSprite()) return false;
  size = sprite->LocalSize();
  offset = sprite->LocalMin() + size * 0.5f;
  fitted_ = false;
  return true;
}

// While fitted_ is set the sprite is asked on every call, so the box follows it; the stored size
// serves when there is no sprite.
glm::vec2 BoxArea::Size() const {
  if (fitted_) {
    if (auto* sprite = object().GetComponent<SpriteRenderer>(); sprite && sprite->HasSprite())
      return sprite->LocalSize();
  }
  return size;
}

glm::vec2 BoxArea::Offset() const {
  if (fitted_) {
    if (auto* sprite = object().GetComponent<SpriteRenderer>(); sprite && sprite->HasSprite())
      return sprite->LocalMin() + sprite->LocalSize() * 0.5f;
  }
  return offset;
}

std::vector<glm::vec2> BoxArea::LocalOutline() const {
  const glm::vec2 h = Size() * 0.5f, c = Offset();
  return {c + glm::vec2(-h.x, -h.y), c + glm::vec2(h.x, -h.y), c + glm::vec2(h.x, h.y), c + glm::vec2(-h.x, h.y)};
}

void PolygonArea::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  if (auto v = s.find("points"); v != s.end() && v->is_array()) {
    points.clear();
    // A malformed point becomes (0,0) rather than being dropped, so the number of points matches
    // the data.
    for (const auto& p : *v) points.push_back(ReadVec2(p, glm::vec2(0.0f)));
  }
}

Areas::Areas(Engine& engine, Input& input) : engine_(engine), input_(input) {}

PointerEvent Areas::MakeEvent(glm::vec2 screen, const Object& on) const {
  PointerEvent ev;
  ev.screen = screen;
  ev.pointerId = std::max(0, input_.PointerId());
  if (Camera* cam = Camera::Main(engine_.world())) {
    const Camera::Ray ray = cam->ScreenPointToRay(screen);
    const float z = on.Position().z;
    // Distance along the ray to the plane at the object's depth: from z = -10 with direction z =
    // 1, an object at z = 0 gives t = 10. A ray parallel to that plane stays at its origin.
    const float t = ray.direction.z != 0.0f ? (z - ray.origin.z) / ray.direction.z : 0.0f;
    ev.world = ray.origin + ray.direction * t;
  }
  return ev;
}

// The containing area with the lowest z wins; at equal z the first one found keeps its place. The
// ray is met anew at each area's depth, since the same screen point can fall on different world
// points at different depths.
Object* Areas::Pick(glm::vec2 screen) const {
  Camera* cam = Camera::Main(engine_.world());
  if (!cam) return nullptr;
  const Camera::Ray ray = cam->ScreenPointToRay(screen);
  Object* best = nullptr;
  float bestZ = std::numeric_limits<float>::infinity();
  for (Area* a : engine_.world().FindComponents<Area>()) {
    const float z = a->object().Position().z;
    if (z >= bestZ) continue;
    const float t = ray.direction.z != 0.0f ? (z - ray.origin.z) / ray.direction.z : 0.0f;
    const glm::vec3 p = ray.origin + ray.direction * t;
    if (a->ContainsWorldPoint(glm::vec2(p))) {
      best = &a->object();
      bestZ = z;
    }
  }
  return best;
}

void Areas::PreUpdate() {
  World& world = engine_.world();
  if (pressed_ && !world.IsAlive(pressed_)) pressed_ = nullptr;
  bool pressedOrReleased = false;
  for (const PointerChange& ch : input_.PointerChanges()) {
    if (ch.action == PointerAction::Down) {
      pressedOrReleased = true;
      // A claimed press picks nothing, yet it still counts as a change and so holds back this
      // frame's drag.
      if (input_.PressClaimed()) continue;
      pressed_ = Pick(ch.position);
      if (pressed_) {
        Object* o = pressed_;
        const PointerEvent ev = MakeEvent(ch.position, *o);
        ForEachComponent(*o, [&](Component& c) { c.OnPointerDown(ev); });
      }
    } else if (ch.action == PointerAction::Up) {
      pressedOrReleased = true;
      // The release goes to the object that took the press, wherever the pointer is by now.
      if (pressed_ && world.IsAlive(pressed_)) {
        Object* o = pressed_;
        // Cleared before the handlers run, so the press is already over while they do.
        pressed_ = nullptr;
        const PointerEvent ev = MakeEvent(ch.position, *o);
        ForEachComponent(*o, [&](Component& c) { c.OnPointerUp(ev); });
      }
      pressed_ = nullptr;
    }
  }
  // Drag every frame the pointer stays held, as from the frame after the press.
  if (!pressedOrReleased && pressed_ && input_.PointerHeld() && world.IsAlive(pressed_)) {
    Object* o = pressed_;
    const PointerEvent ev = MakeEvent(input_.PointerPosition(), *o);
    ForEachComponent(*o, [&](Component& c) { c.OnPointerDrag(ev); });
  }
}

void Areas::PostUpdate() {
  World& world = engine_.world();
  std::vector<Area*> areas = world.FindComponents<Area>();
  std::set<std::pair<Area*, Area*>> now;
  for (size_t i = 0; i < areas.size(); ++i) {
    for (size_t j = i + 1; j < areas.size(); ++j) {
      Area* a = areas[i];
      Area* b = areas[j];
      if (&a->object() == &b->object()) continue;
      // Ordered by address, so a pair has the same key in each frame whatever order the areas were
      // found in; the comparison with pairs_ relies on it.
      if (a > b) std::swap(a, b);
      if (a->Overlaps(*b)) now.insert({a, b});
    }
  }
  std::vector<std::pair<Area*, Area*>> ended, begun;
  for (const auto& p : pairs_) {
    if (!now.count(p)) ended.push_back(p);
  }
  for (const auto& p : now) {
    if (!pairs_.count(p)) begun.push_back(p);
  }
  // Stored before any handler runs: objectsStillTouch must see this frame's pairs, and
  // OnObjectDestroyed, if a handler leads to it, must edit the set that is kept.
  pairs_ = std::move(now);
  // Two areas of the same two objects make one overlap of those objects.
  auto objectsStillTouch = [&](Object* x, Object* y) {
    for (const auto& [a, b] : pairs_) {
      if ((&a->object() == x && &b->object() == y) || (&a->object() == y && &b->object() == x)) return true;
    }
    return false;
  };
  std::set<std::pair<Object*, Object*>> doneEnter, doneExit;
  for (auto [a, b] : ended) {
    Object* x = &a->object();
    Object* y = &b->object();
    if (x > y) std::swap(x, y);
    if (objectsStillTouch(x, y) || !doneExit.insert({x, y}).second) continue;
    if (world.IsAlive(x) && world.IsAlive(y)) {
      Notify(*x, *y, false);
      // Asked again because the first object's handlers may have destroyed either one.
      if (world.IsAlive(x) && world.IsAlive(y)) Notify(*y, *x, false);
    }
  }
  for (auto [a, b] : begun) {
    Object* x = &a->object();
    Object* y = &b->object();
    if (x > y) std::swap(x, y);
    // Entered only if no other pair of these objects touched before.
    bool before = false;
    for (auto [c, d] : pairs_) {
      Object* u = &c->object();
      Object* v = &d->object();
      if (u > v) std::swap(u, v);
      // A current pair of the same objects that is not in begun was there last frame. If p1 and q1
      // already touched and p2, on the same object as p1, now reaches q1, the objects get no
      // second enter.
      if (u == x && v == y && std::find(begun.begin(), begun.end(), std::make_pair(c, d)) == begun.end()) before = true;
    }
    if (before || !doneEnter.insert({x, y}).second) continue;
    if (world.IsAlive(x) && world.IsAlive(y)) {
      Notify(*x, *y, true);
      if (world.IsAlive(x) && world.IsAlive(y)) Notify(*y, *x, true);
    }
  }
}

void Areas::OnObjectDestroyed(Object& object) {
  // Keeps later pointer changes from reaching an object that no longer exists.
  if (pressed_ == &object) pressed_ = nullptr;
  // Forget the pairs silently: the object's components are already gone.
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (&it->first->object() == &object || &it->second->object() == &object) {
      it = pairs_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
