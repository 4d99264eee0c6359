// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/Component.h"
#include "engine/World.h"

namespace engine {

// Keeps a tree of named objects with local transforms, active flags and components. A parent owns
// its children and the world owns the roots, so moving an object in the tree means moving its
// owning pointer. World transforms are not stored but worked out up the parent chain on each call.
// A change of flag or parent goes through PropagateActive, which tells components only when the
// object's effective state has changed.
Object::Object(World& world, std::string name) : world_(world), name_(std::move(name)) {}

Object::~Object() = default;

bool Object::ActiveInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_) {
    if (!o->active_) return false;
  }
  return true;
}

void Object::SetActive(bool active) {
  if (active_ == active) return;
  // Read before the flag changes, because PropagateActive compares it with the state afterwards.
  // Under an inactive parent both are false and no component is told.
  const bool was = ActiveInHierarchy();
  active_ = active;
  PropagateActive(was);
}

void Object::PropagateActive(bool wasActive) {
  const bool now = ActiveInHierarchy();
  if (wasActive == now) return;
  // Components of this subtree hear of the change; routines stop with a deactivated object.
  std::vector<Object*> stack{this};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (o != this && !o->active_) continue;  // its subtree was inactive anyway
    for (auto& c : o->components_) {
      // Components that are switched off or not yet awoken hear nothing.
      if (!c->enabled_ || !c->awoken_) continue;
      if (now) {
        c->OnEnable();
      } else {
        // Routines are stopped first, so none is still running when OnDisable is called.
        c->StopAllRoutines();
        c->OnDisable();
      }
    }
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
}

void Object::SetParent(Object* parent, bool keepWorldPosition) {
  // Moving an object under itself or its own descendant would make a loop cut off from the roots,
  // and the walks up the parents would never end.
  if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(this))) return;
  // These come from the current parent chain, so they must be read before the object moves.
  const glm::vec3 wp = Position();
  const glm::quat wr = Rotation();
  const glm::vec3 ws = LossyScale();
  const bool wasActive = ActiveInHierarchy();
  std::unique_ptr<Object> self;
  auto& from = parent_ ? parent_->children_ : world_.roots_;
  for (auto it = from.begin(); it != from.end(); ++it) {
    if (it->get() == this) {
      self = std::move(*it);
      from.erase(it);
      break;
    }
  }
  // If the object is not in its owner's list, nothing has changed yet and the call ends here.
  if (!self) return;
  parent_ = parent;
  (parent ? parent->children_ : world_.roots_).push_back(std::move(self));
  if (keepWorldPosition) {
    SetPosition(wp);
    SetRotation(wr);
    const glm::vec3 ps = parent ? parent->LossyScale() : glm::vec3(1.0f);
    // Divides out the new parent's scale on each axis: world scale 2 under a parent of scale 4
    // gives 0.5. Where the parent's scale is 0, the world scale is kept instead of dividing.
    localScale_ =
        glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // The new chain of parents may be active where the old one was not, or the other way round.
  PropagateActive(wasActive);
}

// Takes one part of the path per level. If the first child named "a" has no "b", "a/b" goes on to
// the next child named "a".
Object* Object::FindChild(const std::string& nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  const std::string head = nameOrPath.substr(0, slash);
  for (auto& c : children_) {
    if (c->name_ == head && !c->destroyPending_) {
      if (slash == std::string::npos) return c.get();
      if (auto found = c->FindChild(nameOrPath.substr(slash + 1))) return found;
    }
  }
  return nullptr;
}

// Searches depth first: a child's whole subtree comes before its next sibling. An object waiting
// to be destroyed hides its subtree too.
Object* Object::FindDescendant(const std::string& name) const {
  for (auto& c : children_) {
    if (c->destroyPending_) continue;
    if (c->name_ == name) return c.get();
    if (auto found = c->FindDescendant(name)) return found;
  }
  return nullptr;
}

bool Object::IsDescendantOf(const Object* other) const {
  for (const Object* o = parent_; o; o = o->parent_) {
    if (o == other) return true;
  }
  return false;
}

glm::mat4 Object::LocalToWorld() const {
  // Read from the right: scale, then rotation, then translation, and the parent's matrix last.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->LocalToWorld() * m : m;
}

glm::vec3 Object::Position() const {
  return parent_ ? glm::vec3(parent_->LocalToWorld() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
}

glm::quat Object::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

// Multiplies axis by axis and leaves rotation out, so it is only approximate below a rotated
// object whose parents scale unevenly.
glm::vec3 Object::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Object::SetPosition(const glm::vec3& worldPosition) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
}

void Object::SetRotation(const glm::quat& worldRotation) {
  // The world rotation is the parent's times the local one, so the parent's inverse goes on the
  // left. Normalising keeps rounding errors from building up.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * worldRotation) : worldRotation;
}

glm::vec3 Object::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Object::InverseTransformPoint(const glm::vec3& world) const {
  // Needs non-zero scales all the way up, since a matrix with a zero scale has no inverse.
  return glm::vec3(glm::inverse(LocalToWorld()) * glm::vec4(world, 1.0f));
}

Component* Object::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  // Called last, when the component already knows its object and is in its list. The object keeps
  // ownership, and the caller gets a plain pointer.
  world_.OnAttached(raw);
  return raw;
}

void Object::Destroy() { world_.Destroy(this); }

}  // namespace engine
