// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Component.h"
#include "engine/LayoutExpand.h"
#include "engine/Object.h"

namespace engine {

class Engine;
class Camera;
class Drawable;

// Engine subsystems that run around the components' per-frame calls.
class System {
 public:
  virtual ~System() = default;
  virtual void PreUpdate() {}   // before Start/Update (input)
  virtual void PostUpdate() {}  // after routines and LateUpdate (overlaps, animation, particles)
  virtual void OnObjectDestroyed(Object&) {}
  virtual void OnScreenLoaded(const std::string&) {}
  // Game seconds it can go without a frame (see Component::IdleFor).
  virtual double IdleFor() const { return kIdleForever; }
};

// Maps component type names in layouts and templates to C++ classes.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  template <class T>
  void Register(const std::string& type) {
    factories_[type] = [] { return std::make_unique<T>(); };
  }
  void Register(const std::string& type, Factory f) { factories_[type] = std::move(f); }
  std::unique_ptr<Component> Create(const std::string& type) const;
  bool Has(const std::string& type) const { return factories_.count(type) > 0; }
  // A setting whose text names a template made later (a spawner's): its
  // pictures are decoded ahead with the screen's.
  void AddTemplateKey(const std::string& key) { templateKeys_.insert(key); }
  bool IsTemplateKey(const std::string& key) const { return templateKeys_.count(key) > 0; }

 private:
  std::unordered_map<std::string, Factory> factories_;
  std::unordered_set<std::string> templateKeys_;
};

// The objects of the running app: the current screen's and the persistent ones.
class World {
 public:
  explicit World(Engine& engine);
  ~World();
  Engine& engine() const { return engine_; }

  Object* CreateObject(const std::string& name, Object* parent = nullptr);
  const std::vector<std::unique_ptr<Object>>& Roots() const { return roots_; }

  // Active objects only (active in hierarchy, not being destroyed).
  Object* Find(const std::string& name) const;
  // Any object, active or not (for show-and-hide by name).
  Object* FindAny(const std::string& name) const;
  std::vector<Object*> FindAllWithTag(const std::string& tag) const;
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : live_) {
      if (!c || c->destroyed_) continue;
      if (!includeInactive && !c->ActiveAndEnabled()) continue;
      if (auto p = dynamic_cast<T*>(c)) out.push_back(p);
    }
    return out;
  }
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    auto all = FindComponents<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  bool IsAlive(const Object* o) const { return o && alive_.count(o) > 0 && !o->Destroyed(); }

  void Destroy(Object* object);

  // One frame: clock, input, Start, Update, delayed calls, routines,
  // LateUpdate, subsystems, then end-of-frame destruction and screen load.
  void Step(float delta);
  // After a step: game seconds until anything in the world changes by itself
  // (a delayed call or routine falls due, an animation moves on); 0 when the
  // next frame is needed, kIdleForever when only input can change anything.
  double IdleFor() const;

  // Screens.
  void SetBuildOrder(std::vector<std::string> order) { buildOrder_ = std::move(order); }
  // assets/build-order.json: {"screens": [...], "templates": [...]}. A screen
  // is a name, or {"name": "PlayTime_${playtime.screen}", "layout": "PlayTime",
  // "repeat": "themes"}: one screen per row of a data table, each built from
  // the one layout with the row's variables. "templates" lists templates made
  // the same way ({"name", "template", "repeat", "each": {"k": [1, 2]}}).
  bool LoadBuildOrder();
  // The rows of the data table resource `name` (read once); null when it is
  // missing or not a list.
  const nlohmann::json* Table(const std::string& name);
  const std::vector<std::string>& BuildOrder() const { return buildOrder_; }
  // A shipped layout or template that cannot be read: the install is damaged
  // (the app says so and ends, rather than showing a screen without it). ""
  // while none was met.
  const std::string& InstallFault() const { return installFault_; }
  // A screen made by code rather than by a layout file (tests, demos).
  void RegisterScreen(const std::string& name, std::function<void(World&)> builder);
  bool HasScreen(const std::string& name) const;
  // Takes effect at the end of the frame; an unknown name logs an error.
  bool LoadScreen(const std::string& name);
  bool LoadScreen(int buildIndex);
  // Loads a screen now, outside a frame (start-up, tests).
  bool LoadScreenNow(const std::string& name);
  const std::string& CurrentScreen() const { return current_; }
  int CurrentScreenIndex() const;
  const std::string& PendingScreen() const { return pending_; }

  // Templates and layouts.
  ComponentRegistry& registry() { return registry_; }
  Object* Instantiate(const std::string& templateName, Object* parent = nullptr);
  Object* Build(const nlohmann::json& spec, Object* parent = nullptr);
  const nlohmann::json* Template(const std::string& name);
  // Starts decoding, on the decoder threads, the pictures a layout or
  // template names (its own, its atlases' and its templates'), so that
  // building it waits for them side by side rather than one by one.
  void PrefetchPictures(const nlohmann::json& spec);
  void PrefetchTemplate(const std::string& name);
  // Reads a screen's layout and starts its pictures ahead of loading it (the
  // first screen, while the window is being made); loading it uses this read.
  void PrefetchScreen(const std::string& name);

  // Calls a control's handler: "Object.Handler" on that object's components,
  // else the nearest component from `from` upwards, else any live component.
  bool CallHandler(const std::string& name, const HandlerArg& arg = {}, Object* from = nullptr);
  // The component CallHandler would call, or null.
  Component* FindHandler(const std::string& name, Object* from = nullptr) const;

  void AddSystem(System* s) { systems_.push_back(s); }
  void RemoveSystem(System* s);

  // Every live component, in creation order (null slots are skipped).
  const std::vector<Component*>& LiveComponents() const { return live_; }
  // The live drawables and cameras, in creation order, found once when they
  // are attached so that a frame does not search every component for them.
  struct DrawableEntry {
    Component* component;
    Drawable* drawable;
  };
  const std::vector<DrawableEntry>& Drawables() const { return drawables_; }
  const std::vector<Camera*>& Cameras() const { return cameras_; }
  void NotifyApplicationPause(bool paused);

 private:
  friend class Object;
  friend class Component;
  void OnAttached(Component* c);
  void AwakeNow(Component* c);
  void DestroyNow(Object* o);
  void CollectDestroy(Object* o, std::vector<Object*>& out);
  void EndOfFrame();
  void SwitchScreen(const std::string& name);
  Object* BuildNode(const nlohmann::json& spec, Object* parent, int depth);
  void FlushAwake();
  size_t nullSlots_ = 0;

  Engine& engine_;
  ComponentRegistry registry_;
  std::vector<std::unique_ptr<Object>> roots_;
  std::unordered_set<const Object*> alive_;
  std::vector<Component*> live_;
  std::vector<DrawableEntry> drawables_;
  std::vector<Camera*> cameras_;
  std::vector<Object*> pendingDestroy_;
  std::vector<Component*> pendingAwake_;
  int batch_ = 0;  // >0 while a tree is being built: Awake waits for the whole tree
  std::vector<System*> systems_;
  std::vector<std::string> buildOrder_;
  std::string installFault_;
  std::map<std::string, std::function<void(World&)>> codeScreens_;
  std::map<std::string, nlohmann::json> templates_;
  // Screens and templates made from a shared file with a row's variables.
  struct Variant {
    std::string file;
    nlohmann::json scope;
  };
  std::map<std::string, Variant> screenVariants_;
  std::map<std::string, Variant> templateVariants_;
  std::map<std::string, nlohmann::json> tables_;
  nlohmann::json ParseLayout(const std::string& name, const std::string& text, const nlohmann::json& scope);
  std::optional<std::string> LayoutText(const std::string& name, nlohmann::json& scope) const;
  TableRows Tables();
  std::string current_;
  std::string pending_;
  struct Layout {
    std::string name;
    nlohmann::json doc;
  };
  std::optional<Layout> ahead_;  // PrefetchScreen's read
};

}  // namespace engine
