// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/TextureLoader.h"

namespace engine {

namespace {
// Turns JSON settings into emitter configs, simulates 2D particles from them and submits the live
// ones to the renderer. The settings form a tree: a ParticleEmitter holds one config and owns
// child emitters that mirror its sub-emitters. On each Update the root emitter steps its
// particles, then its emissions, then its children, while births and deaths start emissions in
// those children through Trigger. The emitter is built on demand by Awake, so Configure can drop
// it and Play or Simulate will build it anew.
constexpr int kMaxSubDepth = 4;  // sub-emitters of sub-emitters stop here

// Keys are spread evenly over 0 to 1 and blended linearly. With three keys, t = 0.75 gives x =
// 1.5, so the result lies halfway between the second and third. Capping i at size - 2 keeps keys[i
// + 1] in range at t = 1, where f becomes 1 and the last key is reached.
template <class T>
T Keyed(const std::vector<T>& keys, float t, T fallback) {
  if (keys.empty()) return fallback;
  if (keys.size() == 1) return keys[0];
  const float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(keys.size() - 1);
  const size_t i = std::min(static_cast<size_t>(x), keys.size() - 2);
  const float f = x - static_cast<float>(i);
  return keys[i] + (keys[i + 1] - keys[i]) * f;
}

// Keys missing from the JSON keep what c already holds, so settings can be layered over earlier
// ones, while a list that is read replaces the old list instead of extending it. A value of the
// wrong type makes the JSON library throw, which is left to Read to catch.
void ReadConfig(EmitterConfig& c, const nlohmann::json& j, const std::string& where, Log& log, int depth) {
  c.picture = j.value("picture", c.picture);
  c.duration = j.value("duration", c.duration);
  c.loop = j.value("loop", c.loop);
  c.maxParticles = std::max(0, j.value("maxParticles", c.maxParticles));
  if (auto s = j.find("space"); s != j.end() && s->is_string()) c.worldSpace = s->get<std::string>() != "local";
  c.rate = j.value("rate", c.rate);
  if (auto b = j.find("bursts"); b != j.end() && b->is_array()) {
    c.bursts.clear();
    for (const auto& x : *b) c.bursts.push_back({x.value("time", 0.0f), x.value("count", 0)});
    // Step walks the bursts with a single index and stops at the first one not yet due, so they
    // must be in time order. The stable sort keeps bursts with equal times in the order they were
    // written.
    std::stable_sort(c.bursts.begin(), c.bursts.end(), [](const auto& a, const auto& b2) { return a.time < b2.time; });
  }
  if (auto s = j.find("shape"); s != j.end() && s->is_object()) {
    const std::string kind = s->value("kind", std::string("point"));
    c.shape = kind == "box"      ? EmitterConfig::Shape::Box
              : kind == "circle" ? EmitterConfig::Shape::Circle
                                 : EmitterConfig::Shape::Point;
    if (kind != "box" && kind != "circle" && kind != "point")
      log.Warning("particles: " + where + ": unknown shape " + kind);
    if (auto v = s->find("size"); v != s->end()) c.boxSize = ReadPair(*v, c.boxSize);
    c.radius = s->value("radius", c.radius);
  }
  if (auto v = j.find("lifetime"); v != j.end()) c.lifetime = ReadPair(*v, c.lifetime);
  if (auto v = j.find("speed"); v != j.end()) c.speed = ReadPair(*v, c.speed);
  c.direction = j.value("direction", c.direction);
  c.spread = j.value("spread", c.spread);
  if (auto v = j.find("gravity"); v != j.end()) c.gravity = ReadPair(*v, c.gravity);
  c.drag = j.value("drag", c.drag);
  if (auto v = j.find("size"); v != j.end()) c.size = ReadPair(*v, c.size);
  if (auto v = j.find("spin"); v != j.end()) c.spin = ReadPair(*v, c.spin);
  // An empty list is ignored here because Emit needs at least one start colour to pick from. The
  // over-life lists below may be empty, since Keyed then returns its fallback.
  if (auto v = j.find("startColors"); v != j.end() && v->is_array() && !v->empty()) {
    c.startColors.clear();
    for (const auto& x : *v) c.startColors.push_back(ReadColor(x, glm::vec4(1.0f)));
  }
  if (auto v = j.find("colorOverLife"); v != j.end() && v->is_array()) {
    c.colorOverLife.clear();
    for (const auto& x : *v) c.colorOverLife.push_back(ReadColor(x, glm::vec4(1.0f)));
  }
  if (auto v = j.find("sizeOverLife"); v != j.end() && v->is_array()) {
    c.sizeOverLife.clear();
    for (const auto& x : *v) c.sizeOverLife.push_back(x.get<float>());
  }
  c.sortOrder = j.value("sortOrder", c.sortOrder);
  if (auto b = j.find("blend"); b != j.end() && b->is_string()) c.additive = b->get<std::string>() == "additive";
  if (auto subs = j.find("subEmitters"); subs != j.end() && subs->is_array()) {
    c.subEmitters.clear();
    // The top config has depth 0, so up to four levels of sub-emitters can hang below it. A config
    // at depth 4 loses its own sub-emitters but keeps its other fields, which have all been read
    // by this point.
    if (depth >= kMaxSubDepth) {
      log.Warning("particles: " + where + ": sub-emitters nest too deeply");
      return;
    }
    for (const auto& s : *subs) {
      EmitterConfig::SubEmitter sub;
      sub.onDeath = s.value("trigger", std::string("death")) != "birth";
      sub.chance = s.value("chance", 1.0f);
      sub.emitter = std::make_shared<EmitterConfig>();
      // A triggered emission starts at once and does not repeat.
      sub.emitter->duration = 1.0f;
      // The parent's particle cap is a default that the nested settings may override. Each emitter
      // counts against its own cap, not against a total shared with its parent.
      sub.emitter->maxParticles = c.maxParticles;
      sub.emitter->worldSpace = c.worldSpace;
      if (auto e = s.find("emitter"); e != s.end() && e->is_object()) {
        ReadConfig(*sub.emitter, *e, where + " sub-emitter", log, depth + 1);
      }
      sub.emitter->worldSpace = c.worldSpace;  // particles share their parent's space
      c.subEmitters.push_back(std::move(sub));
    }
  }
}
}  // namespace

void EmitterConfig::Read(const nlohmann::json& j, const std::string& where, Log& log) {
  // The catch covers the nested reads too. Fields read before the failure stay changed and those
  // after it are not reached, so a bad value costs part of the settings but does not stop the
  // caller.
  try {
    ReadConfig(*this, j, where, log, 0);
  } catch (const std::exception& e) {
    log.Warning("particles: " + where + ": " + e.what());
  }
}

glm::vec4 EmitterConfig::ColorAt(float t) const { return Keyed(colorOverLife, t, glm::vec4(1.0f)); }
float EmitterConfig::SizeAt(float t) const { return Keyed(sizeOverLife, t, 1.0f); }

// Builds the whole emitter tree recursively. subs_ has the same order and length as
// config_->subEmitters, and Trigger relies on that to pair them by index.
ParticleEmitter::ParticleEmitter(std::shared_ptr<const EmitterConfig> config) : config_(std::move(config)) {
  for (const auto& s : config_->subEmitters) subs_.push_back(std::make_unique<ParticleEmitter>(s.emitter));
}

// At most one emission is rooted. Starting another drops the old one and begins again from time
// zero, while particles already live are kept. Unrooted emissions pile up side by side, each with
// its own fixed origin and clock.
void ParticleEmitter::Begin(glm::vec2 origin, bool rooted) {
  if (rooted) {
    if (rooted_ >= 0) emissions_.erase(emissions_.begin() + rooted_);
    emissions_.push_back({origin});
    rooted_ = static_cast<int>(emissions_.size()) - 1;
  } else {
    emissions_.push_back({origin});
  }
}

// Sub-emitters are left alone: emissions already triggered there run on, and particles still live
// here can set off more when they die.
void ParticleEmitter::StopEmitting() {
  emissions_.clear();
  rooted_ = -1;
}

void ParticleEmitter::Clear() {
  StopEmitting();
  particles_.clear();
  for (auto& s : subs_) s->Clear();
}

bool ParticleEmitter::Emitting() const { return !emissions_.empty(); }

bool ParticleEmitter::Alive() const {
  if (!emissions_.empty() || !particles_.empty()) return true;
  return std::any_of(subs_.begin(), subs_.end(), [](const auto& s) { return s->Alive(); });
}

size_t ParticleEmitter::CountAll() const {
  size_t n = particles_.size();
  for (const auto& s : subs_) n += s->CountAll();
  return n;
}

void ParticleEmitter::Trigger(bool onDeath, const Particle& p, Random& random) {
  for (size_t i = 0; i < subs_.size(); ++i) {
    const auto& sub = config_->subEmitters[i];
    if (sub.onDeath != onDeath) continue;
    // No random number is drawn when the chance is 1 or more. With a chance of 0.25, a draw of 0.1
    // starts the sub-emitter and a draw of 0.6 skips it.
    if (sub.chance < 1.0f && random.Value() >= sub.chance) continue;
    subs_[i]->Begin(p.position, false);
  }
}

void ParticleEmitter::Emit(Emission& e, int count, Random& random) {
  const auto& c = *config_;
  // Particles beyond the cap are dropped, not saved for later: with a cap of 100 and 95 live, a
  // burst of 20 adds 5. If there is no room the count is zero or less and the loop does not run.
  const int room = c.maxParticles - static_cast<int>(particles_.size());
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) {
    Particle p;
    glm::vec2 offset(0.0f);
    if (c.shape == EmitterConfig::Shape::Box) {
      offset = {random.Range(-0.5f, 0.5f) * c.boxSize.x, random.Range(-0.5f, 0.5f) * c.boxSize.y};
    } else if (c.shape == EmitterConfig::Shape::Circle) {
      const float a = random.Range(0.0f, 6.2831853f);
      // The square root spreads points evenly over the disc's area; a plain draw would crowd them
      // at the centre. With radius 2, a draw of 0.25 gives r = 1, and the disc inside r = 1 is
      // indeed a quarter of the whole.
      const float r = c.radius * std::sqrt(random.Value());
      offset = {std::cos(a) * r, std::sin(a) * r};
    }
    p.position = e.origin + offset;
    // The spread is centred on the direction, so 90 with a spread of 30 gives angles from 75 to
    // 105 degrees.
    const float angle = glm::radians(c.direction + random.Range(-0.5f, 0.5f) * c.spread);
    const float speed = random.Range(c.speed.x, c.speed.y);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // The small floor keeps the lifetime above zero, because Draw divides the age by it.
    p.lifetime = std::max(1e-3f, random.Range(c.lifetime.x, c.lifetime.y));
    p.size = random.Range(c.size.x, c.size.y);
    p.spin = random.Range(c.spin.x, c.spin.y);
    p.rotation = c.spin.x != 0.0f || c.spin.y != 0.0f ? random.Range(0.0f, 360.0f) : 0.0f;
    p.color = c.startColors.size() == 1
                  ? c.startColors[0]
                  : c.startColors[static_cast<size_t>(random.Range(0, static_cast<int>(c.startColors.size())))];
    particles_.push_back(p);
    if (!subs_.empty()) Trigger(false, p, random);
  }
}

// Existing particles are handled before the emissions, so a particle born in this step keeps age
// zero and does not move until the next one.
void ParticleEmitter::Step(float dt, glm::vec2 origin, Random& random) {
  const auto& c = *config_;
  // Live particles move and age; the ones that die may set off sub-emitters.
  const float dragKeep = c.drag > 0.0f ? std::max(0.0f, 1.0f - c.drag * dt) : 1.0f;
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The trigger comes before this step's movement, so the sub-emitter starts where the
      // particle was last placed. It changes only the child emitters, which keeps p valid.
      if (!subs_.empty()) Trigger(true, p, random);
      continue;
    }
    p.velocity += c.gravity * dt;
    p.velocity *= dragKeep;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
    // Survivors slide down over the dead ones, which keeps their order and removes them all in one
    // pass. The resize after the loop cuts off the leftover tail.
    if (w != i) particles_[w] = p;
    ++w;
  }
  particles_.resize(w);

  // Emissions: bursts as their time comes, the rate in between.
  for (size_t i = 0; i < emissions_.size();) {
    // This reference stays valid through the Emit calls, since they add to particles_ and to the
    // children's emissions but not to this emissions_ vector.
    Emission& e = emissions_[i];
    if (static_cast<int>(i) == rooted_) e.origin = origin;
    const float from = e.time;
    e.time += dt;
    // Time past the duration earns no particles. With duration 1, a step from 0.95 to 1.05 is paid
    // for 0.05 seconds, and a burst set later than the duration does not fire.
    const float to = std::min(e.time, c.duration);
    while (e.nextBurst < c.bursts.size() && c.bursts[e.nextBurst].time <= to) {
      Emit(e, c.bursts[e.nextBurst].count, random);
      ++e.nextBurst;
    }
    if (c.rate > 0.0f && to > from) {
      // Fractions carry over between steps. At 10 per second and 0.016 s steps, 0.16 is added each
      // time; the seventh step reaches 1.12, emits one particle and leaves 0.12.
      e.pending += c.rate * (to - from);
      const int n = static_cast<int>(e.pending);
      e.pending -= static_cast<float>(n);
      Emit(e, n, random);
    }
    bool ended = e.time >= c.duration;
    // A triggered emission with nothing more to give ends at once.
    if (static_cast<int>(i) != rooted_ && c.rate <= 0.0f && e.nextBurst >= c.bursts.size()) ended = true;
    if (ended && c.loop && static_cast<int>(i) == rooted_ && c.duration > 0.0f) {
      // The overshoot is kept so the loop does not drift: with duration 1, a time of 1.05 becomes
      // 0.05. Bursts due in that first 0.05 must fire here, as a burst at time 0 does.
      e.time -= c.duration;
      e.nextBurst = 0;
      while (e.nextBurst < c.bursts.size() && c.bursts[e.nextBurst].time <= e.time) {
        Emit(e, c.bursts[e.nextBurst].count, random);
        ++e.nextBurst;
      }
      ended = false;
    }
    if (ended) {
      // rooted_ is an index, so it has to follow the erase: if it is 2 and emission 0 goes, it
      // becomes 1. The loop then continues without advancing i, because the next emission has
      // moved into this slot.
      if (static_cast<int>(i) == rooted_)
        rooted_ = -1;
      else if (rooted_ > static_cast<int>(i))
        --rooted_;
      emissions_.erase(emissions_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
  // Children step last, so an emission triggered above gets its first step in the same call.
  for (auto& s : subs_) s->Step(dt, origin, random);
}

void ParticleSystem::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  playOnAwake_ = s.value("playOnAwake", playOnAwake_);
  // The running emitters share the old config as read-only, so the changes go into a copy that
  // then replaces it. Dropping the emitter also discards its live particles and loaded textures.
  auto copy = std::make_shared<EmitterConfig>(*config_);
  copy->Read(s, object().Name(), engine().log());
  config_ = std::move(copy);
  emitter_.reset();
}

void ParticleSystem::Awake() {
  // Play and Simulate call this as well, possibly ahead of the normal Awake, so an emitter that
  // exists must be kept along with its particles.
  if (!emitter_) {
    emitter_ = std::make_unique<ParticleEmitter>(config_);
    LoadTextures(*emitter_);
  }
}

void ParticleSystem::LoadTextures(ParticleEmitter& e) {
  if (!e.Config().picture.empty()) {
    if (TextureLoader* loader = engine().textures()) e.texture = loader->Load(e.Config().picture);
  }
  for (const auto& s : e.Subs()) LoadTextures(*s);
}

void ParticleSystem::Start() {
  // Child systems are left out here because each one decides by its own playOnAwake_ when it
  // starts.
  if (playOnAwake_) Play(false);
}

// Collects systems depth first, parents before children, without checking whether objects are
// active. Even without children, the result holds every ParticleSystem on this object, not just
// the one called.
std::vector<ParticleSystem*> ParticleSystem::WithChildren(bool withChildren) const {
  std::vector<ParticleSystem*> out;
  std::vector<const Object*> stack{&object()};
  while (!stack.empty()) {
    const Object* o = stack.back();
    stack.pop_back();
    for (auto* ps : o->GetComponents<ParticleSystem>()) out.push_back(ps);
    if (!withChildren) break;
    // Children are pushed in reverse so that the first child is popped first.
    for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

glm::vec2 ParticleSystem::Origin() const {
  // Local particles are simulated around zero, and Draw applies the object's matrix to them, so
  // adding the position here would count it twice.
  if (!config_->worldSpace) return glm::vec2(0.0f);
  return glm::vec2(object().Position());
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* ps : WithChildren(withChildren)) {
    ps->Awake();
    ps->emitter_->Begin(ps->Origin(), true);
  }
}

void ParticleSystem::Stop(bool withChildren) {
  for (ParticleSystem* ps : WithChildren(withChildren)) {
    if (ps->emitter_) ps->emitter_->StopEmitting();
  }
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* ps : WithChildren(withChildren)) {
    if (ps->emitter_) ps->emitter_->Clear();
  }
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  for (ParticleSystem* ps : WithChildren(withChildren)) {
    if (ps->emitter_ && ps->emitter_->Alive()) return true;
  }
  return false;
}

void ParticleSystem::Simulate(float dt) {
  if (!emitter_) Awake();
  if (emitter_->Alive()) emitter_->Step(dt, Origin(), engine().random());
}

void ParticleSystem::Update() { Simulate(engine().clock().Delta()); }

void ParticleSystem::Draw(Renderer& renderer) {
  if (!emitter_ || emitter_->CountAll() == 0) return;
  const bool world = config_->worldSpace;
  const glm::mat4 toWorld = object().LocalToWorld();
  // Each step of sortOrder shifts the depth by 0.001 towards negative z, so 5 on an object at z =
  // 0 gives -0.005. Sub-emitters are drawn at this same depth.
  const float depth = object().Position().z - 0.001f * static_cast<float>(config_->sortOrder);
  const glm::vec3 scale = object().LossyScale();
  // Quads stay square, so the larger of the two scale factors is used: a scale of (2, -3) enlarges
  // local particles three times.
  const float localScale = world ? 1.0f : std::max(std::abs(scale.x), std::abs(scale.y));
  std::vector<const ParticleEmitter*> stack{emitter_.get()};
  while (!stack.empty()) {
    const ParticleEmitter* e = stack.back();
    stack.pop_back();
    for (const auto& s : e->Subs()) stack.push_back(s.get());
    const auto& c = e->Config();
    DrawItem item;
    item.texture = e->texture && e->texture->Valid() ? e->texture.get() : nullptr;
    item.blend = c.additive ? BlendMode::Additive : BlendMode::Alpha;
    for (const Particle& p : e->Particles()) {
      const float t = p.age / p.lifetime;
      const float size = p.size * c.SizeAt(t) * localScale;
      if (size <= 0.0f) continue;
      glm::vec4 colour = p.color * c.ColorAt(t);
      if (colour.a <= 0.0f) continue;
      glm::vec3 at = world ? glm::vec3(p.position, depth) : glm::vec3(toWorld * glm::vec4(p.position, 0.0f, 1.0f));
      // The object's matrix may have tilted or moved the point in z, so the shared depth is put
      // back to keep the sorting even.
      at.z = depth;
      item.position = at;
      item.size = glm::vec2(size);
      item.rotation = p.rotation;
      item.tint = colour;
      renderer.Submit(item);
    }
  }
}

}  // namespace engine
