// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSupport.h"

#include <time.h>

#include <algorithm>
#include <random>

#include "engine/App.h"
#include "engine/Renderer.h"
#include "support/TestApp.h"

namespace bench {

// Measuring and picture helpers the benchmarks share: CPU time of the calling thread alone, so
// work on other threads is not counted, a percentile over a copy of the samples, and pictures that
// a seed makes repeatable.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  // Rounds to the nearest rank without interpolating: 600 samples at 0.99 give 593.01 + 0.5, so
  // index 593.
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

engine::TexturePtr Picture(engine::TestApp& t, int w, int h, uint32_t seed, bool opaque) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      const int n = static_cast<int>(rng() % 24);
      // Wraps instead of clamping: 254 + 23 = 277 becomes 21, so bright edges are speckled with
      // dark.
      p[0] = static_cast<uint8_t>((x * 255 / w + n) & 0xFF);
      p[1] = static_cast<uint8_t>((y * 255 / h + n) & 0xFF);
      p[2] = static_cast<uint8_t>((seed * 40 + n) & 0xFF);
      const float dx = (x - w / 2.0f) / (w / 2.0f), dy = (y - h / 2.0f) / (h / 2.0f);
      p[3] = opaque || dx * dx + dy * dy < 1.0f ? 255 : 0;
    }
  }
  return t.app().renderer().CreateTextureRGBA(px.data(), w, h, "bench");
}

}  // namespace bench
