// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/World.h"

#include <algorithm>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <set>

#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/LayoutExpand.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/TextureLoader.h"

namespace engine {

namespace {
// Keeps the object tree, builds it from JSON layouts and templates, and runs its components frame
// by frame. roots_ owns the top objects and each object owns its children, while live_, drawables_
// and cameras_ hold plain pointers that OnAttached adds and DestroyNow takes out. Layout text is
// expanded, clamped to the int range and handed to BuildNode; batch_ holds Awake back until the
// outermost build has ended. Destroy and LoadScreen only queue work, which EndOfFrame carries out
// once the passes of Step are over.
constexpr int kMaxTemplateDepth = 16;  // a template that includes itself stops here

// Components read layout numbers into ints as well as floats, and a float
// beyond the int range (1e300, or a 30-digit integer, which parses as a float)
// makes that read undefined. No layout means such a number; it is
// taken as the nearest int. Walked without recursion: a layout may nest deeply.
bool IsOutOfIntRange(const nlohmann::json& j) {
  if (!j.is_number_float()) return false;
  const double d = j.get<double>();
  // Written as a negated range test so that a NaN, which fails both comparisons, counts as out of
  // range too.
  return !(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max());
}

void ClampToIntRange(nlohmann::json& doc) {
  std::vector<nlohmann::json*> todo{&doc};
  while (!todo.empty()) {
    nlohmann::json* j = todo.back();
    todo.pop_back();
    if (IsOutOfIntRange(*j)) {
      *j = j->get<double>() > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    } else if (j->is_structured()) {
      for (auto& e : *j) todo.push_back(&e);
    }
  }
}

glm::vec3 ReadVec3(const nlohmann::json& v, glm::vec3 fallback) {
  if (v.is_number()) {
    const float f = v.get<float>();
    return {f, f, fallback.z == 0.0f ? 1.0f : f};
  }
  if (!v.is_array()) return fallback;
  // Entries that are absent or not numbers keep the fallback's value: [2, 3] over (1, 1, 1) gives
  // (2, 3, 1). Entries after the third are ignored.
  glm::vec3 out = fallback;
  for (size_t i = 0; i < 3 && i < v.size(); ++i) {
    if (v[i].is_number()) out[static_cast<int>(i)] = v[i].get<float>();
  }
  return out;
}

glm::quat ReadRotation(const nlohmann::json& v) {
  // A number is degrees about the view axis; an array is Euler degrees (x, y, z).
  if (v.is_number()) return glm::angleAxis(glm::radians(v.get<float>()), glm::vec3(0, 0, 1));
  // The zero fallback means missing angles are 0, and a value that is neither a number nor an
  // array gives no rotation.
  const glm::vec3 e = ReadVec3(v, glm::vec3(0.0f));
  return glm::quat(glm::radians(e));
}

// Depth first in sibling order, skipping inactive or dying objects and all
// below them, until `visit` returns true.
template <class Visit>
void VisitActive(const std::vector<std::unique_ptr<Object>>& roots, Visit&& visit) {
  // Siblings are pushed last to first so that they pop in order: roots A (with children B, C) and
  // D are visited A, B, C, D. An object's children are read only after its visit.
  std::vector<Object*> stack;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (!o->ActiveSelf() || o->Destroyed()) continue;
    if (visit(o)) return;
    const auto& children = o->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
  }
}
}  // namespace

// Returns null for an unregistered type, which BuildNode reports and skips. The type name is
// stamped on the component here because the "settings" of a layout find their component by it.
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) const {
  auto it = factories_.find(type);
  if (it == factories_.end()) return nullptr;
  auto c = it->second();
  c->typeName_ = type;
  return c;
}

World::World(Engine& engine) : engine_(engine) {}

World::~World() {
  // Components hear OnDestroy while the world still stands.
  std::vector<Object*> roots;
  // DestroyNow erases from roots_, so the loop below runs over a copy of the pointers.
  for (auto& r : roots_) roots.push_back(r.get());
  for (auto* r : roots) DestroyNow(r);
}

// The new object belongs to its parent, or to roots_ without one, and the returned pointer is not
// owning. The pointer stays good when those vectors grow, since they hold the object through
// unique_ptr. Membership in alive_ is what Destroy and DestroyNow test before they touch an
// object.
Object* World::CreateObject(const std::string& name, Object* parent) {
  auto obj = std::make_unique<Object>(*this, name);
  Object* raw = obj.get();
  alive_.insert(raw);
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(obj));
  } else {
    roots_.push_back(std::move(obj));
  }
  return raw;
}

// Returns the first match in depth-first order, or null. Objects that are inactive, or lie below
// an inactive one, are not found; FindAny does not check for that.
Object* World::Find(const std::string& name) const {
  Object* found = nullptr;
  VisitActive(roots_, [&](Object* o) {
    if (o->Name() != name) return false;
    found = o;
    return true;
  });
  return found;
}

Object* World::FindAny(const std::string& name) const {
  for (auto& r : roots_) {
    // A root waiting for destruction is passed over with its whole subtree, since Destroy marks
    // every descendant as well.
    if (r->destroyPending_) continue;
    if (r->name_ == name) return r.get();
    if (auto found = r->FindDescendant(name)) return found;
  }
  return nullptr;
}

std::vector<Object*> World::FindAllWithTag(const std::string& tag) const {
  std::vector<Object*> out;
  VisitActive(roots_, [&](Object* o) {
    if (o->Tag() == tag) out.push_back(o);
    return false;
  });
  return out;
}

void World::OnAttached(Component* c) {
  live_.push_back(c);
  if (auto* d = dynamic_cast<Drawable*>(c)) drawables_.push_back({c, d});
  if (auto* cam = dynamic_cast<Camera*>(c)) cameras_.push_back(cam);
  // While a build is open, Awake has to wait: the component is not configured yet, and its
  // siblings and children may not exist. Outside a build it awakes at once.
  if (batch_ > 0) {
    pendingAwake_.push_back(c);
  } else {
    AwakeNow(c);
  }
}

void World::AwakeNow(Component* c) {
  if (c->awoken_ || c->destroyed_) return;
  // Set before the call so that a nested AwakeNow for the same component returns at once.
  // DestroyNow also reads it: a component that never awoke gets no OnDestroy.
  c->awoken_ = true;
  c->Awake();
  // Tested again after Awake, which may have destroyed or disabled the component or deactivated
  // its object. A component on an inactive object therefore awakes without OnEnable.
  if (!c->destroyed_ && c->enabled_ && c->object_->ActiveInHierarchy()) c->OnEnable();
}

void World::FlushAwake() {
  // Awake may build more objects; those join the same list.
  for (size_t i = 0; i < pendingAwake_.size(); ++i) {
    Component* c = pendingAwake_[i];
    // Looked up in live_ before it is dereferenced, because an earlier Awake may have destroyed
    // this component.
    if (std::find(live_.begin(), live_.end(), c) != live_.end()) AwakeNow(c);
  }
  pendingAwake_.clear();
}

// Marks the whole subtree at once but queues only its top; the memory stays until EndOfFrame or a
// screen switch. Queuing a child and then its parent in one frame does no harm, since DestroyNow
// skips what has already left alive_.
void World::Destroy(Object* object) {
  if (!object || !IsAlive(object)) return;
  std::vector<Object*> stack{object};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroyPending_ = true;
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
  pendingDestroy_.push_back(object);
}

// Lists children before their parent, so A with children B and C gives B, C, A, and a parent's
// components are still there when those of its children hear OnDestroy.
void World::CollectDestroy(Object* o, std::vector<Object*>& out) {
  for (auto& ch : o->children_) CollectDestroy(ch.get(), out);
  out.push_back(o);
}

void World::DestroyNow(Object* o) {
  if (!alive_.count(o)) return;
  std::vector<Object*> nodes;
  CollectDestroy(o, nodes);
  for (Object* n : nodes) {
    n->destroyPending_ = true;
    for (auto& c : n->components_) {
      if (c->destroyed_) continue;
      // Set before the callbacks below, so code they run sees this component as destroyed, and a
      // nested DestroyNow that reaches it skips it.
      c->destroyed_ = true;
      c->StopAllRoutines();
      c->CancelInvoke();
      if (c->awoken_) c->OnDestroy();
      auto it = std::find(live_.begin(), live_.end(), c.get());
      // The slot is set to null instead of erased: the passes of Step walk live_ by index, and an
      // erase would shift later components so that one would miss its turn. EndOfFrame removes the
      // null slots.
      if (it != live_.end()) {
        *it = nullptr;
        ++nullSlots_;
      }
      std::erase_if(drawables_, [&](const DrawableEntry& e) { return e.component == c.get(); });
      if (auto* cam = dynamic_cast<Camera*>(c.get())) std::erase(cameras_, cam);
      std::erase(pendingAwake_, c.get());
    }
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->OnObjectDestroyed(*n);
  }
  // The objects leave alive_ only after every callback of the subtree has run, and before any
  // memory is freed.
  for (Object* n : nodes) alive_.erase(n);
  auto& from = o->parent_ ? o->parent_->children_ : roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == o; });
  if (it != from.end()) {
    // Taken out of the vector before it is freed, so the object's destructor runs when the list of
    // siblings no longer holds it. Freeing the top object frees its subtree.
    std::unique_ptr<Object> doomed = std::move(*it);
    from.erase(it);
  }
}

void World::EndOfFrame() {
  // OnDestroy may ask for more objects to go, so batches are taken until none is left. Moving the
  // list out first keeps such requests from changing the vector being walked.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (Object* o : batch) DestroyNow(o);
  }
  if (!pending_.empty()) {
    // Cleared before the switch, so a LoadScreen called by the new screen's own code is kept for
    // the next frame instead of being wiped.
    const std::string next = std::exchange(pending_, {});
    SwitchScreen(next);
  }
  // Compacting waits until more than 64 slots are null, which spares a pass over live_ after every
  // small removal. It is done here because the index loops of Step have ended.
  if (nullSlots_ > 64) {
    std::erase(live_, nullptr);
    nullSlots_ = 0;
  }
}

void World::Step(float delta) {
  auto& clock = engine_.clock();
  clock.Advance(delta);
  const double now = clock.TimeExact();
  // By index: a system may be added while the others run (the interface is made on first use).
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->PreUpdate();

  // The length is fixed before the pass, so components attached by a Start are not started in it.
  // They get their Start in the next step.
  size_t n = live_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = live_[i];
    if (c && c->awoken_ && !c->started_ && c->ActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
  // Read again to take in what Start added. Those entries are passed over by the started_ test, as
  // Update and LateUpdate never come before Start.
  n = live_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = live_[i];
    if (c && c->started_ && c->ActiveAndEnabled()) c->Update();
  }
  // Delayed calls run even on a disabled component, as long as its object is active in the
  // hierarchy; routines in the next pass need the component enabled too.
  for (size_t i = 0; i < n && i < live_.size(); ++i) {
    Component* c = live_[i];
    // Most components have nothing pending: skip the walk up the parents for them.
    if (c && !c->invokes_.empty() && !c->destroyed_ && c->object_->ActiveInHierarchy()) c->TickInvokes(now);
  }
  for (size_t i = 0; i < n && i < live_.size(); ++i) {
    Component* c = live_[i];
    if (c && c->scheduler_ && c->ActiveAndEnabled()) c->TickRoutines();
  }
  for (size_t i = 0; i < n && i < live_.size(); ++i) {
    Component* c = live_[i];
    if (c && c->started_ && c->ActiveAndEnabled()) c->LateUpdate();
  }
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->PostUpdate();
  EndOfFrame();
}

// Gives the seconds that may pass before Step has work to do, 0 meaning now. It has to mirror the
// conditions in Step: a kind of work added there but not here would be held up while the caller
// idles.
double World::IdleFor() const {
  if (!pending_.empty() || !pendingDestroy_.empty() || !pendingAwake_.empty()) return 0.0;
  const double now = engine_.clock().TimeExact();
  double idle = kIdleForever;
  for (System* s : systems_) {
    idle = std::min(idle, s->IdleFor());
    if (idle <= 0.0) return 0.0;
  }
  for (const Component* c : live_) {
    if (!c || c->destroyed_ || !c->awoken_) continue;
    if (!c->invokes_.empty() && c->object_->ActiveInHierarchy()) {
      // Reports a microsecond less than the time left, and never below 0: a call due at 2.0 with
      // the clock at 1.5 gives 0.499999. This stands before the enabled test because disabled
      // components still receive their delayed calls.
      for (const auto& d : c->invokes_) idle = std::min(idle, std::max(0.0, d.due - 1e-6 - now));
    }
    if (!c->ActiveAndEnabled()) continue;
    // An enabled component that has not started needs a step right away to get its Start.
    if (!c->started_) return 0.0;
    if (c->scheduler_) idle = std::min(idle, c->scheduler_->IdleFor());
    if (idle <= 0.0) return 0.0;
    idle = std::min(idle, c->IdleFor());
    if (idle <= 0.0) return 0.0;
  }
  return idle;
}

TableRows World::Tables() {
  return [this](const std::string& name) { return Table(name); };
}

const nlohmann::json* World::Table(const std::string& name) {
  // A table that was missing or not a list is cached as well, so it is reported once and later
  // calls just return null.
  if (auto it = tables_.find(name); it != tables_.end()) return it->second.is_array() ? &it->second : nullptr;
  nlohmann::json rows;
  if (auto text = engine_.resources().ReadText(name)) rows = ParseTable(name, *text);
  if (!rows.is_array()) engine_.log().Error("data: the table \"" + name + "\" is missing or not a list");
  auto [it, _] = tables_.emplace(name, std::move(rows));
  return it->second.is_array() ? &it->second : nullptr;
}

bool World::LoadBuildOrder() {
  auto text = engine_.resources().ReadText("build-order");
  if (!text) {
    engine_.log().Error("screens: no build-order.json");
    return false;
  }
  try {
    auto doc = engine::ParseJson(*text);
    std::vector<std::string> errors;
    BuildOrderDoc order = ExpandBuildOrder(doc, Tables(), errors);
    // Reached only when parsing and expansion did not throw, so an unreadable document leaves the
    // earlier order and variants in place. Problems collected in `errors` are logged, but the
    // order is still used.
    buildOrder_ = std::move(order.screens);
    screenVariants_.clear();
    templateVariants_.clear();
    for (auto& [name, v] : order.screenVariants) screenVariants_[name] = Variant{v.first, std::move(v.second)};
    for (auto& [name, v] : order.templateVariants) templateVariants_[name] = Variant{v.first, std::move(v.second)};
    for (const auto& p : errors) engine_.log().Error("screens: build-order.json: " + p);
    return true;
  } catch (const std::exception& e) {
    engine_.log().Error(std::string("screens: build-order.json is unreadable: ") + e.what());
    // Only the first fault is kept, here and in the screen and template readers; later ones go to
    // the log alone.
    if (installFault_.empty()) installFault_ = std::string("build-order.json is unreadable (") + e.what() + ")";
    return false;
  }
}

// Sets `scope` in both cases, so nothing from the caller remains in it. A variant's name leads to
// a shared file plus the values to expand it with. For screens the variant comes before a file of
// the same name; Template does it the other way round.
std::optional<std::string> World::LayoutText(const std::string& name, nlohmann::json& scope) const {
  if (auto v = screenVariants_.find(name); v != screenVariants_.end()) {
    scope = v->second.scope;
    return engine_.resources().ReadText("screens/" + v->second.file);
  }
  scope = nlohmann::json::object();
  return engine_.resources().ReadText("screens/" + name);
}

void World::RegisterScreen(const std::string& name, std::function<void(World&)> builder) {
  codeScreens_[name] = std::move(builder);
}

bool World::HasScreen(const std::string& name) const {
  if (name.empty()) return false;
  if (auto v = screenVariants_.find(name); v != screenVariants_.end()) {
    return engine_.resources().Locate("screens/" + v->second.file).has_value();
  }
  return codeScreens_.count(name) > 0 || engine_.resources().Locate("screens/" + name).has_value();
}

// Only records the request; the switch happens in EndOfFrame, so the calling component lives
// through the rest of its step. True means the screen exists and was accepted, not that it has
// loaded.
bool World::LoadScreen(const std::string& name) {
  if (!HasScreen(name)) {
    engine_.log().Error("screens: cannot load \"" + name + "\": no such screen");
    return false;
  }
  // The last load of a frame wins; say so when it overrides another one.
  if (!pending_.empty() && pending_ != name) {
    engine_.log().Warning("screens: \"" + name + "\" replaces the pending load of \"" + pending_ + "\"");
  }
  pending_ = name;
  return true;
}

bool World::LoadScreen(int buildIndex) {
  // Valid numbers run from 0 to one less than the size: with 3 screens, 0 to 2 are accepted.
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildOrder_.size())) {
    engine_.log().Error("screens: cannot load screen number " + std::to_string(buildIndex) + ": the build order has " +
                        std::to_string(buildOrder_.size()));
    return false;
  }
  return LoadScreen(buildOrder_[static_cast<size_t>(buildIndex)]);
}

// Switches inside the call, destroying all non-persistent roots before it returns. Pointers the
// caller holds to such objects, or to their components, are dangling afterwards.
bool World::LoadScreenNow(const std::string& name) {
  if (!HasScreen(name)) {
    engine_.log().Error("screens: cannot load \"" + name + "\": no such screen");
    return false;
  }
  SwitchScreen(name);
  return true;
}

// Returns -1 when the current screen is not in the build order, and the first position if it is
// listed twice.
int World::CurrentScreenIndex() const {
  auto it = std::find(buildOrder_.begin(), buildOrder_.end(), current_);
  return it == buildOrder_.end() ? -1 : static_cast<int>(it - buildOrder_.begin());
}

void World::SwitchScreen(const std::string& name) {
  // Objects already asked to go (a load outside a frame) go now, persistent
  // or not; dropping the list would leave them half-dead for good.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (Object* o : batch) DestroyNow(o);
  }
  // Collected first because DestroyNow erases from roots_. Only the flag of the root counts: a
  // persistent object below an ordinary root goes with it.
  std::vector<Object*> doomed;
  for (auto& r : roots_) {
    if (!r->persistent_) doomed.push_back(r.get());
  }
  for (Object* o : doomed) DestroyNow(o);
  current_ = name;
  // Keeps Awake back until the whole screen is built, so a component can look up objects that
  // stand later in the layout.
  ++batch_;
  if (auto it = codeScreens_.find(name); it != codeScreens_.end()) {
    it->second(*this);
  } else {
    // The prefetched layout is taken out whether or not it is for this screen, so a stale one
    // cannot be used by a later switch.
    std::optional<Layout> ahead = std::exchange(ahead_, std::nullopt);
    try {
      nlohmann::json doc;
      if (ahead && ahead->name == name) {
        doc = std::move(ahead->doc);  // read, and its pictures started, before the window was made
      } else if (nlohmann::json scope; auto text = LayoutText(name, scope)) {
        doc = ParseLayout(name, *text, scope);
        PrefetchPictures(doc);
      }
      // Persistent cameras from the previous screen are already counted, so only cameras built by
      // this layout set off the warning below.
      const size_t camerasBefore = cameras_.size();
      if (auto objs = doc.find("objects"); objs != doc.end()) {
        for (const auto& spec : *objs) BuildNode(spec, nullptr, 0);
      }
      if (cameras_.size() > camerasBefore && doc.contains("camera")) {
        engine_.log().Warning("screens: layout of \"" + name +
                              "\" has a camera object, so its \"camera\" entry is not used");
      }
    } catch (const std::exception& e) {
      engine_.log().Error("screens: layout of \"" + name + "\" is unreadable: " + e.what());
      if (installFault_.empty()) installFault_ = "the screen \"" + name + "\" is unreadable (" + e.what() + ")";
    }
  }
  --batch_;
  // Also reached after a layout error: objects built before the exception stay and still awake. A
  // switch made inside another build leaves this to the outer one.
  if (batch_ == 0) FlushAwake();
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->OnScreenLoaded(name);
}

void World::PrefetchPictures(const nlohmann::json& spec) {
  TextureLoader* loader = engine_.textures();
  if (!loader) return;
  std::set<std::string> seen;
  // What the screen shows when it opens decodes first; pictures of objects
  // made hidden (a panel, the gate's keys) queue behind them.
  std::vector<std::string> shown, hidden;
  std::function<void(const nlohmann::json&, bool)> walk = [&](const nlohmann::json& j, bool inHidden) {
    if (j.is_array()) {
      for (const auto& e : j) walk(e, inHidden);
      return;
    }
    if (!j.is_object()) return;
    // `inHidden` is passed by value, so an object with "active": false hides only itself and what
    // is nested in it; its siblings keep their place among the shown.
    if (auto a = j.find("active"); a != j.end() && a->is_boolean() && !a->get<bool>()) inHidden = true;
    std::vector<std::string>& paths = inHidden ? hidden : shown;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const auto& v = it.value();
      if (!v.is_string()) {
        walk(v, inHidden);
        continue;
      }
      const std::string& key = it.key();
      const std::string& s = v.get_ref<const std::string&>();
      if (key == "picture") {
        paths.push_back(s);
      } else if (key == "atlas" && seen.insert("atlas:" + s).second) {
        // An atlas file is read just to learn which image it needs. `seen` lets each atlas and
        // template through once, which also ends the walk for templates that include each other.
        if (auto text = engine_.resources().ReadText(s)) {
          auto doc = engine::ParseJsonOrDiscarded(*text);
          if (doc.is_object() && doc.contains("image") && doc["image"].is_string()) paths.push_back(doc["image"]);
        }
      } else if ((key == "template" || registry_.IsTemplateKey(key)) && seen.insert("template:" + s).second &&
                 (templateVariants_.count(s) || engine_.resources().Locate("templates/" + s))) {
        if (const nlohmann::json* t = Template(s)) walk(*t, inHidden);
      }
    }
  };
  walk(spec, false);
  loader->Prefetch(shown);
  loader->Prefetch(hidden);
}

void World::PrefetchScreen(const std::string& name) {
  if (codeScreens_.count(name)) return;
  // Only one layout is kept ahead, so a second prefetch replaces the first.
  ahead_.reset();
  nlohmann::json scope;
  auto text = LayoutText(name, scope);
  if (!text) return;  // loading it reports that
  try {
    Layout layout{name, ParseLayout(name, *text, scope)};
    PrefetchPictures(layout.doc);
    // Stored only after parsing and the picture walk have both succeeded; otherwise SwitchScreen
    // reads the file itself and reports the error.
    ahead_ = std::move(layout);
  } catch (const std::exception&) {
    // reported when the screen is loaded
  }
}

// Text that cannot be parsed throws to the caller, whereas expansion problems are only logged and
// the rest of the layout is used. Clamping comes last so that numbers brought in by the scope or
// the tables are covered too.
nlohmann::json World::ParseLayout(const std::string& name, const std::string& text, const nlohmann::json& scope) {
  std::vector<std::string> problems;
  auto doc = ExpandLayout(engine::ParseJson(text), problems, scope, Tables());
  for (const auto& p : problems) engine_.log().Error("screens: layout of \"" + name + "\": " + p);
  ClampToIntRange(doc);
  return doc;
}

void World::PrefetchTemplate(const std::string& name) {
  if (!templateVariants_.count(name) && !engine_.resources().Locate("templates/" + name))
    return;  // Instantiate reports it
  if (const nlohmann::json* t = Template(name)) PrefetchPictures(*t);
}

// Returns the expanded template from the cache, reading it on first use, or null after logging.
// The pointer leads into the cache, so code that builds from it copies the document first. A
// failed read is not cached and is tried and logged again next time.
const nlohmann::json* World::Template(const std::string& name) {
  if (auto it = templates_.find(name); it != templates_.end()) return &it->second;
  nlohmann::json scope = nlohmann::json::object();
  std::string file = name;
  // A variant is used only if no template file has exactly this name. The result is cached under
  // the requested name, so two variants of one file stay separate.
  if (auto v = templateVariants_.find(name);
      v != templateVariants_.end() && !engine_.resources().Locate("templates/" + name)) {
    file = v->second.file;
    scope = v->second.scope;
  }
  auto text = engine_.resources().ReadText("templates/" + file);
  if (!text) {
    engine_.log().Error("templates: no template \"" + name + "\"");
    return nullptr;
  }
  try {
    std::vector<std::string> problems;
    auto doc = ExpandTemplate(engine::ParseJson(*text), problems, scope, Tables());
    for (const auto& p : problems) engine_.log().Error("templates: \"" + name + "\": " + p);
    ClampToIntRange(doc);
    auto [it, _] = templates_.emplace(name, std::move(doc));
    return &it->second;
  } catch (const std::exception& e) {
    engine_.log().Error("templates: \"" + name + "\" is unreadable: " + e.what());
    if (installFault_.empty()) installFault_ = "the template \"" + name + "\" is unreadable (" + e.what() + ")";
    return nullptr;
  }
}

Object* World::Instantiate(const std::string& templateName, Object* parent) {
  const auto* spec = Template(templateName);
  if (!spec) return nullptr;
  nlohmann::json copy = *spec;  // the cache may grow while building
  Object* o = Build(copy, parent);
  if (!o) engine_.log().Error("templates: \"" + templateName + "\" could not be made");
  return o;
}

// Makes an object from a description that did not come through the template cache, or from a copy
// that did. Returns null when the description is not an object, a template fails or a value has
// the wrong type.
Object* World::Build(const nlohmann::json& description, Object* parent) {
  std::vector<std::string> problems;
  nlohmann::json spec = ExpandTemplate(description, problems, nlohmann::json::object(), Tables());
  for (const auto& p : problems) engine_.log().Error("templates: " + p);
  ClampToIntRange(spec);
  auto& siblings = parent ? parent->children_ : roots_;
  // Marks where new siblings begin. On an exception, everything after this point is destroyed;
  // with Awake still held back by batch_, the half-made components go without OnDestroy.
  const size_t before = siblings.size();
  ++batch_;
  Object* o = nullptr;
  try {
    o = BuildNode(spec, parent, 0);
  } catch (const std::exception& e) {
    // A value of the wrong type: take away the half-made tree, keep running.
    engine_.log().Error(std::string("templates: malformed object description: ") + e.what());
    while (siblings.size() > before) DestroyNow(siblings.back().get());
    o = nullptr;
  }
  --batch_;
  if (batch_ == 0) FlushAwake();
  return o;
}

// Builds one node and, through it, its subtree. With a template, the template is built first and
// this node's own fields are then laid over the result. `depth` counts nested templates only:
// children pass it on unchanged, so a deep plain tree is not cut off.
Object* World::BuildNode(const nlohmann::json& spec, Object* parent, int depth) {
  if (!spec.is_object()) return nullptr;
  Object* o = nullptr;
  // A template by name (a file), or written out in place by the layout reader.
  if (auto t = spec.find("template"); t != spec.end() && (t->is_string() || t->is_object())) {
    if (depth >= kMaxTemplateDepth) {
      engine_.log().Error("templates: \"" +
                          (t->is_string() ? t->get<std::string>() : std::string("(written in place)")) +
                          "\" nests too deeply");
      return nullptr;
    }
    if (t->is_object()) {
      o = BuildNode(*t, parent, depth + 1);
    } else {
      const auto* tspec = Template(t->get<std::string>());
      if (!tspec) return nullptr;
      nlohmann::json copy = *tspec;  // the cache may grow while building
      o = BuildNode(copy, parent, depth + 1);
    }
    if (!o) return nullptr;
    if (auto n = spec.find("name"); n != spec.end()) o->name_ = n->get<std::string>();
  } else {
    o = CreateObject(spec.value("name", std::string("Object")), parent);
  }
  if (auto v = spec.find("tag"); v != spec.end()) o->tag_ = v->get<std::string>();
  // Missing entries keep what the template set, unlike for scale, where they become 1: "scale":
  // [2] over a template's (3, 3, 3) gives (2, 1, 1).
  if (auto v = spec.find("position"); v != spec.end()) o->localPosition_ = ReadVec3(*v, o->localPosition_);
  if (auto v = spec.find("rotation"); v != spec.end()) o->localRotation_ = ReadRotation(*v);
  if (auto v = spec.find("scale"); v != spec.end()) o->localScale_ = ReadVec3(*v, glm::vec3(1.0f));
  if (auto v = spec.find("persistent"); v != spec.end()) o->persistent_ = v->get<bool>();
  if (auto comps = spec.find("components"); comps != spec.end()) {
    for (const auto& cs : *comps) {
      const std::string type = cs.value("type", std::string());
      auto c = registry_.Create(type);
      if (!c) {
        engine_.log().Error("templates: unknown component type \"" + type + "\" on " + o->name_);
        continue;
      }
      Component* raw = o->AddComponent(std::move(c));
      raw->Configure(cs);
    }
  }
  // Settings for components the template already made: {"TypeName": {...}}.
  if (auto over = spec.find("settings"); over != spec.end() && over->is_object()) {
    // Runs after this node's own components were added, so it reaches those as well, and every
    // component of the named type gets the settings.
    for (auto& [type, settings] : over->items()) {
      for (auto& c : o->components_) {
        if (c->typeName_ == type) c->Configure(settings);
      }
    }
  }
  if (auto kids = spec.find("children"); kids != spec.end()) {
    // A child that could not be made is left out and its siblings are still built; a value of the
    // wrong type throws and ends the whole build.
    for (const auto& k : *kids) BuildNode(k, o, depth);
  }
  // Set last and straight on the field. Since Awake is still held back, an object made inactive
  // here never gets an OnEnable first.
  if (auto v = spec.find("active"); v != spec.end()) o->active_ = v->get<bool>();
  return o;
}

Component* World::FindHandler(const std::string& name, Object* from) const {
  // A dotted name is split at the first dot: "Menu.Open" looks for Open on the object Menu, which
  // may be inactive. There is no fallback to other objects if that fails.
  if (auto dot = name.find('.'); dot != std::string::npos) {
    Object* target = FindAny(name.substr(0, dot));
    const std::string handler = name.substr(dot + 1);
    if (target) {
      for (auto& c : target->components_) {
        if (!c->destroyed_ && c->HasOperation(handler)) return c.get();
      }
    }
    return nullptr;
  }
  // A plain name is looked for on `from`, then up through its parents, so the nearest owner wins.
  // Only then is live_ searched, where the component attached first wins.
  for (Object* o = from; o; o = o->parent_) {
    for (auto& c : o->components_) {
      if (!c->destroyed_ && c->HasOperation(name)) return c.get();
    }
  }
  for (Component* c : live_) {
    if (c && !c->destroyed_ && c->HasOperation(name)) return c;
  }
  return nullptr;
}

bool World::CallHandler(const std::string& name, const HandlerArg& arg, Object* from) {
  if (Component* c = FindHandler(name, from)) {
    const auto dot = name.find('.');
    // The object part is cut at the same first dot as in FindHandler, so Call receives the bare
    // operation name that was matched there.
    return c->Call(dot == std::string::npos ? name : name.substr(dot + 1), arg);
  }
  engine_.log().Warning("handler \"" + name + "\" not found");
  return false;
}

// Systems are held as plain pointers and are not deleted here, so one has to be removed before it
// is freed or the next step would call into it.
void World::RemoveSystem(System* s) { std::erase(systems_, s); }

void World::NotifyApplicationPause(bool paused) {
  // Inactive and disabled components are told as well. The size is read on each turn, so
  // components added by a callback also hear of it.
  for (size_t i = 0; i < live_.size(); ++i) {
    if (Component* c = live_[i]; c && !c->destroyed_) c->OnApplicationPause(paused);
  }
}

}  // namespace engine
