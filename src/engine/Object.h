// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class World;

// A scene object: name, tag, active flag, a transform relative to its parent,
// owned children and owned components.
class Object {
 public:
  Object(World& world, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  World& world() const { return world_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);
  bool Persistent() const { return persistent_; }
  // Survives screen loads (only meaningful on a root object).
  void SetPersistent(bool p) { persistent_ = p; }
  bool Destroyed() const { return destroyPending_; }

  // Hierarchy. SetParent(nullptr) makes the object a root of its world.
  Object* Parent() const { return parent_; }
  void SetParent(Object* parent, bool keepWorldPosition = true);
  const std::vector<std::unique_ptr<Object>>& Children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  Object* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // A direct child by name, or a path "A/B/C"; inactive children count.
  Object* FindChild(const std::string& nameOrPath) const;
  // Depth-first search of all descendants by name; inactive ones count.
  Object* FindDescendant(const std::string& name) const;
  bool IsDescendantOf(const Object* other) const;

  // Local transform.
  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; }
  void SetLocalRotation(const glm::quat& q) { localRotation_ = q; }
  void SetLocalScale(const glm::vec3& s) { localScale_ = s; }

  // World transform through the parent chain.
  glm::mat4 LocalToWorld() const;
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  glm::vec3 LossyScale() const;
  void SetPosition(const glm::vec3& worldPosition);
  void SetRotation(const glm::quat& worldRotation);
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto p = dynamic_cast<T*>(c.get())) return p;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
    }
    return out;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto p = GetComponent<T>()) return p;
    for (auto& ch : children_) {
      if (auto p = ch->GetComponentInChildren<T>(includeInactive)) return p;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_) {
      if (auto p = o->GetComponent<T>()) return p;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Destroys the object with its children at the end of the frame.
  void Destroy();

 private:
  friend class World;
  Component* Attach(std::unique_ptr<Component> c);
  void PropagateActive(bool wasActive);

  World& world_;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool persistent_ = false;
  bool destroyPending_ = false;
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
};

}  // namespace engine
