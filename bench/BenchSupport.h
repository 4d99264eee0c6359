// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the benchmarks: main-thread CPU time, percentiles and generated pictures.
#include <cstdint>
#include <vector>

#include "engine/Texture.h"

namespace engine {
class TestApp;
}

namespace bench {

double ThreadCpuMs();
double Percentile(std::vector<double> v, double p);
// A picture with texture-like detail: soft gradients, noise, transparent corners.
engine::TexturePtr Picture(engine::TestApp& t, int w, int h, uint32_t seed, bool opaque);

}  // namespace bench
