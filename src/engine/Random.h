// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <random>

namespace engine {

// Seedable uniform random numbers.
class Random {
 public:
  explicit Random(uint64_t seed = 5489u) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }

  // Uniform in [0, 1], both ends possible.
  float Value() { return static_cast<float>(gen_() % (kSteps + 1)) / static_cast<float>(kSteps); }
  // Uniform in [min, max], both ends possible.
  float Range(float min, float max) { return min + (max - min) * Value(); }
  // Uniform integer in [min, maxExclusive); returns min when the range is empty.
  int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    std::uniform_int_distribution<int> d(min, maxExclusive - 1);
    return d(gen_);
  }
  uint64_t Next() { return gen_(); }

 private:
  static constexpr uint64_t kSteps = 1u << 24;  // float resolution on [0, 1]
  std::mt19937_64 gen_;
};

}  // namespace engine
