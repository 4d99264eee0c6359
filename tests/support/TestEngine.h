// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/World.h"
#include "support/TempDir.h"

namespace testutil {

// One quiet engine over a fresh data folder per test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void TearDown() override { engine_.reset(); }

  // A new engine over the same data folder (the old one goes first).
  void Restart(uint64_t seed = 1234) {
    engine_.reset();
    engine::EngineOptions options;
    options.dataDir = dir_.path();
    options.seed = seed;
    options.logToStderr = false;
    if (!assetDir_.empty()) options.assetDir = assetDir_;
    if (!assetDir_.empty()) options.contentDir = assetDir_ / "no-content";
    if (!contentDir_.empty()) options.contentDir = contentDir_;
    engine_ = std::make_unique<engine::Engine>(options);
  }
  engine::Engine& engine() { return *engine_; }
  engine::World& world() { return engine_->world(); }
  void Step(float delta = 0.25f, int frames = 1) {
    for (int i = 0; i < frames; ++i) world().Step(delta);
  }

  TempDir dir_;
  std::filesystem::path assetDir_;    // set before Restart() to read layouts from a test folder
  std::filesystem::path contentDir_;  // set before Restart() to read content from a test folder
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testutil
