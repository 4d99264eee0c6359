// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/Movers.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "motion/Auto.h"

using engine::NextFrame;
using engine::Routine;

namespace {

// Moves objects by coroutines that start in Awake from values Configure has read. The readers at
// the top accept several JSON forms and return the current value when a key is absent, so settings
// override only what they name. AutoMover runs a separate endless routine for position, rotation
// and scale, each writing its value once a frame. PathMover runs one routine that turns, moves,
// pops the scale and pauses, point after point. Configure therefore has to come before Awake.
glm::vec3 ReadVec3(const nlohmann::json& s, const char* key, glm::vec3 fallback) {
  auto it = s.find(key);
  if (it == s.end()) return fallback;
  // A single number fills all three axes, so a scale of 2 becomes (2, 2, 2).
  if (it->is_number()) return glm::vec3(it->get<float>());
  if (!it->is_array() || it->size() < 2) return fallback;
  // Axes that are missing or not numeric keep the fallback: [1, 2] over (0, 0, 5) gives (1, 2, 5).
  glm::vec3 v = fallback;
  for (size_t i = 0; i < 3 && i < it->size(); ++i) {
    if ((*it)[i].is_number()) v[static_cast<int>(i)] = (*it)[i].get<float>();
  }
  return v;
}

// An ease by number or by the name of its entry ("QuadOut").
EaseType ReadEase(const nlohmann::json& s, const char* key, EaseType fallback) {
  // The position in this list is the enum's number, so the order must match EaseType: "CubeIn" is
  // at index 4, as EaseType::CubeIn is 4.
  static const char* names[] = {"Linear",    "QuadIn",    "QuadOut",    "QuadInOut",   "CubeIn",
                                "CubeOut",   "CubeInOut", "BackIn",     "BackOut",     "BackInOut",
                                "ExpoIn",    "ExpoOut",   "ExpoInOut",  "SineIn",      "SineOut",
                                "SineInOut", "ElasticIn", "ElasticOut", "ElasticInOut"};
  auto it = s.find(key);
  if (it == s.end()) return fallback;
  // The number is not checked for range here; Ease::FromType turns an unknown one into Linear.
  if (it->is_number_integer()) return static_cast<EaseType>(it->get<int>());
  if (it->is_string()) {
    const std::string name = it->get<std::string>();
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
      if (name == names[i]) return static_cast<EaseType>(i);
    }
    engine::Engine::Get().log().Warning(std::string("movers: unknown ease \"") + name + "\" for " + key);
  }
  return fallback;
}

MoveType ReadMoveType(const nlohmann::json& s, MoveType fallback) {
  auto it = s.find("moveType");
  if (it == s.end()) return fallback;
  // Only 1, or the exact text "Wave" below, selects Wave; other integers and strings give Loop
  // rather than the fallback.
  if (it->is_number_integer()) return it->get<int>() == 1 ? MoveType::Wave : MoveType::Loop;
  if (it->is_string()) return it->get<std::string>() == "Wave" ? MoveType::Wave : MoveType::Loop;
  return fallback;
}

}  // namespace

// ---- AutoMover ----

void AutoMover::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  moveType = ReadMoveType(s, moveType);
  duration = s.value("duration", duration);
  offset = s.value("offset", offset);
  fromPosition = ReadVec3(s, "fromPosition", fromPosition);
  toPosition = ReadVec3(s, "toPosition", toPosition);
  fromRotation = ReadVec3(s, "fromRotation", fromRotation);
  toRotation = ReadVec3(s, "toRotation", toRotation);
  fromScale = ReadVec3(s, "fromScale", fromScale);
  toScale = ReadVec3(s, "toScale", toScale);
}

glm::quat AutoMover::EulerDegrees(glm::vec3 a) {
  const glm::vec3 r = glm::radians(a);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts first, so swapping the factors would change the result whenever more
  // than one angle is set.
  return qy * qx * qz;
}

bool AutoMover::Same(glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 0.00001f; }

void AutoMover::Awake() {
  // Written as a negated comparison so that NaN is caught as well. A mover whose ends all coincide
  // starts no routine and needs no duration, hence no warning.
  if (!(duration > 0.0f) &&
      !(Same(fromPosition, toPosition) && Same(fromRotation, toRotation) && Same(fromScale, toScale))) {
    engine().log().Warning("AutoMover on " + object().Name() + ": duration must be positive");
  }
  // A pair with equal ends gets no routine, which leaves that property free for other code to set.
  if (!Same(fromPosition, toPosition)) StartRoutine(CyclePosition());
  if (!Same(fromRotation, toRotation)) StartRoutine(CycleRotation());
  if (!Same(fromScale, toScale)) StartRoutine(CycleScale());
}

Routine AutoMover::CyclePosition() {
  // The ends are offsets from where the object stands when the routine starts. With x at 3,
  // offsets -1 and 1 move it between 2 and 4. Later changes to the position from elsewhere are
  // overwritten at the next frame.
  const glm::vec3 p = object().LocalPosition();
  const glm::vec3 from = p + fromPosition, to = p + toPosition;
  // The type is fixed at the start, while duration and offset are read anew each frame.
  const MoveType type = moveType;
  for (;;) {
    object().SetLocalPosition(type == MoveType::Wave ? Auto::Wave(duration, from, to, offset)
                                                     : Auto::Loop(duration, from, to, offset));
    co_await NextFrame{};
  }
}

Routine AutoMover::CycleRotation() {
  const glm::quat r = object().LocalRotation();
  // Multiplying on the right applies the configured angles in the object's own starting frame, not
  // in its parent's.
  const glm::quat from = r * EulerDegrees(fromRotation), to = r * EulerDegrees(toRotation);
  const MoveType type = moveType;
  for (;;) {
    object().SetLocalRotation(type == MoveType::Wave ? Auto::Wave(duration, from, to, offset)
                                                     : Auto::Loop(duration, from, to, offset));
    co_await NextFrame{};
  }
}

Routine AutoMover::CycleScale() {
  // Unlike position and rotation, these ends are absolute: the object's starting scale is ignored,
  // so a layout must give the full values.
  const glm::vec3 from = fromScale, to = toScale;
  const MoveType type = moveType;
  for (;;) {
    object().SetLocalScale(type == MoveType::Wave ? Auto::Wave(duration, from, to, offset)
                                                  : Auto::Loop(duration, from, to, offset));
    co_await NextFrame{};
  }
}

// ---- PathMover ----

void PathMover::Configure(const nlohmann::json& s) {
  Component::Configure(s);
  moveEase = ReadEase(s, "moveEase", moveEase);
  stopEase = ReadEase(s, "stopEase", stopEase);
  moveDuration = s.value("moveDuration", moveDuration);
  stopTweenDuration = s.value("stopTweenDuration", stopTweenDuration);
  stopDuration = s.value("stopDuration", stopDuration);
  stopScale = ReadVec3(s, "stopScale", stopScale);
  startIndex = s.value("startIndex", startIndex);
  if (auto it = s.find("points"); it != s.end() && it->is_array()) {
    // A given list replaces the old one entirely; without an array under "points" the old list
    // stays.
    points.clear();
    for (const auto& p : *it) {
      // ReadVec3 looks values up by key, so each point is wrapped in a small object. An unreadable
      // point still takes its place in the list, as the origin, which keeps startIndex meaningful.
      nlohmann::json one = {{"p", p}};
      points.push_back(ReadVec3(one, "p", glm::vec3(0.0f)));
    }
  }
}

void PathMover::Awake() {
  if (points.empty() || startIndex < 0 || startIndex >= static_cast<int>(points.size())) {
    // Nothing sensible to walk: leave the object where it is.
    engine().log().Warning("PathMover on " + object().Name() + ": needs at least one point and a start index in " +
                           std::to_string(points.size()) + " points, got " + std::to_string(startIndex));
    return;
  }
  StartRoutine(MoveOnPath());
}

Routine PathMover::MoveOnPath() {
  engine::Object* t = &object();
  const int n = static_cast<int>(points.size());
  int index = startIndex;
  // The object is put on the start point at once; the first leg leads to the point after it.
  t->SetLocalPosition(points[index]);
  for (;;) {
    // Wraps round to close the path: with three points, 2 is followed by 0. Awake has ruled out an
    // empty list, so n is not zero.
    index = (index + 1) % n;
    const glm::vec3 dir = points[index] - t->Position();
    // Normalising a near-zero vector would give NaN, so the object keeps its rotation when there
    // is no direction to face.
    if (glm::length(dir) > 1e-6f) {
      // Forward (+z) at the point; straight up or down needs another up hint.
      const glm::vec3 f = glm::normalize(dir);
      const glm::vec3 up =
          std::abs(glm::dot(f, glm::vec3(0, 1, 0))) > 0.9999f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
      t->SetRotation(glm::quatLookAtLH(f, up));
    }
    co_await Auto::MoveTo(t, points[index], moveDuration, Ease::FromType(moveEase));
    // The scale pop is started but not awaited, so it runs alongside the pause. If it lasts longer
    // than stopDuration, it continues into the next leg.
    if (stopTweenDuration > 0.0f)
      StartRoutine(Auto::ScaleFrom(t, stopScale, stopTweenDuration, Ease::FromType(stopEase)));
    if (stopDuration > 0.0f) co_await Auto::Wait(stopDuration);
    // A leg of no time and no pause still yields, so the walk never spins within a frame.
    if (!(moveDuration > 0.0f) && !(stopDuration > 0.0f)) co_await NextFrame{};
  }
}
