// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace engine {

class Random;

// The settings of one emitter, as a ParticleSystem's JSON gives them.
struct EmitterConfig {
  enum class Shape { Point, Box, Circle };
  struct Burst {
    float time = 0.0f;
    int count = 0;
  };
  struct SubEmitter {
    bool onDeath = true;  // else on birth
    float chance = 1.0f;
    std::shared_ptr<EmitterConfig> emitter;
  };

  std::string picture;
  float duration = 5.0f;
  bool loop = false;
  int maxParticles = 1000;
  bool worldSpace = true;
  float rate = 0.0f;  // per second while emitting
  std::vector<Burst> bursts;
  Shape shape = Shape::Point;
  glm::vec2 boxSize{0.0f};
  float radius = 0.0f;
  glm::vec2 lifetime{1.0f, 1.0f};
  glm::vec2 speed{1.0f, 1.0f};
  float direction = 90.0f;  // degrees, 0 = +x
  float spread = 0.0f;      // whole cone, degrees
  glm::vec2 gravity{0.0f};
  float drag = 0.0f;
  glm::vec2 size{0.1f, 0.1f};
  glm::vec2 spin{0.0f, 0.0f};
  std::vector<glm::vec4> startColors{glm::vec4(1.0f)};
  std::vector<glm::vec4> colorOverLife;
  std::vector<float> sizeOverLife;
  int sortOrder = 0;
  bool additive = false;
  std::vector<SubEmitter> subEmitters;

  // Reads the fields present in `j` over the current values; errors go to `log`.
  void Read(const nlohmann::json& j, const std::string& where, class Log& log);
  glm::vec4 ColorAt(float t) const;  // colour over life at 0–1
  float SizeAt(float t) const;
};

struct Particle {
  glm::vec2 position{0.0f};
  glm::vec2 velocity{0.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float size = 0.1f;
  float rotation = 0.0f;
  float spin = 0.0f;
  glm::vec4 color{1.0f};
};

// An emitter's particles and the emissions running on it. The system's own
// emitter runs one emission from the object; a sub-emitter runs one per
// triggering particle, from where that particle was.
class ParticleEmitter {
 public:
  explicit ParticleEmitter(std::shared_ptr<const EmitterConfig> config);

  struct Emission {
    glm::vec2 origin{0.0f};
    float time = 0.0f;
    float pending = 0.0f;  // fractional particles owed by the rate
    size_t nextBurst = 0;
    bool running = true;
  };

  // Starts an emission; `rooted` emissions follow the emitter's origin.
  void Begin(glm::vec2 origin, bool rooted);
  void StopEmitting();  // every emission ends; live particles go on
  void Clear();
  // One step; `origin` is where rooted emissions stand now.
  void Step(float dt, glm::vec2 origin, Random& random);

  const EmitterConfig& Config() const { return *config_; }
  const std::vector<Particle>& Particles() const { return particles_; }
  const std::vector<std::unique_ptr<ParticleEmitter>>& Subs() const { return subs_; }
  bool Emitting() const;
  bool Alive() const;  // emitting, or any particle left here or in a sub-emitter
  size_t CountAll() const;
  TexturePtr texture;

 private:
  void Emit(Emission& e, int count, Random& random);
  void Trigger(bool onDeath, const Particle& p, Random& random);

  std::shared_ptr<const EmitterConfig> config_;
  std::vector<Particle> particles_;
  std::vector<Emission> emissions_;
  int rooted_ = -1;  // index of the emission that follows the origin
  std::vector<std::unique_ptr<ParticleEmitter>> subs_;
};

// A particle effect on an object. Play and Stop act on it and on the particle
// systems of its child objects; a stopped system emits nothing more and lets
// its live particles (and what their sub-emitters make) finish.
class ParticleSystem : public Component, public Drawable {
 public:
  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  double IdleFor() const override { return emitter_ && emitter_->Alive() ? 0.0 : kIdleForever; }
  void Draw(Renderer& renderer) override;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Steps the simulation by `dt` seconds (Update does this each frame).
  void Simulate(float dt);

  bool IsPlaying() const { return emitter_ && emitter_->Emitting(); }
  // Playing, or particles still live (here or, with children, below).
  bool IsAlive(bool withChildren = true) const;
  size_t ParticleCount() const { return emitter_ ? emitter_->CountAll() : 0; }
  const EmitterConfig& Config() const { return *config_; }
  const ParticleEmitter* Emitter() const { return emitter_.get(); }

 private:
  std::vector<ParticleSystem*> WithChildren(bool withChildren) const;
  glm::vec2 Origin() const;
  void LoadTextures(ParticleEmitter& e);

  std::shared_ptr<EmitterConfig> config_ = std::make_shared<EmitterConfig>();
  std::unique_ptr<ParticleEmitter> emitter_;
  bool playOnAwake_ = false;
  std::vector<DrawItem> items_;
};

}  // namespace engine
