// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace testutil {

// A short silent 8-bit mono WAV at 8 kHz: enough for the mixer to load a clip.
inline void WriteWav(const std::filesystem::path& file, uint32_t samples = 400) {
  std::filesystem::create_directories(file.parent_path());
  const uint32_t rate = 8000;
  std::ofstream f(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + samples);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  f.write("data", 4);
  u32(samples);
  for (uint32_t i = 0; i < samples; ++i) f.put(static_cast<char>(128));
}

}  // namespace testutil
