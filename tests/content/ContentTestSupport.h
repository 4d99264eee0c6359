// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/PlayerHash.h"
#include "store/TimeFunctions.h"
#include "support/AppState.h"
#include "support/TempDir.h"

namespace contenttest {

// A quiet engine over fresh data and content folders, with every class-wide
// state of the content and store classes forgotten, as at a process start.
class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  // The statics are reset while the engine they were used with still exists, the same order as in
  // Restart().
  void TearDown() override {
    ResetAppState();
    engine_.reset();
  }

  // A new "process" over the same folders.
  void Restart() {
    ResetAppState();
    // Destroys the old engine before the next one is built; assigning the new pointer alone would
    // construct the second engine while the first was still alive. On the first call, from
    // SetUp(), engine_ is null and this does nothing.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{.dataDir = data_.path(),
                                                                     .assetDir = {},
                                                                     .contentDir = content_.path(),
                                                                     .extraAssetDirs = {},
                                                                     .seed = 1234,
                                                                     .logToStderr = false,
                                                                     .openUrls = false});
  }
  static void ResetAppState() { testutil::ResetAppStatics(); }
  engine::Engine& engine() { return *engine_; }
  std::filesystem::path DataFile(const std::string& name) const { return data_.path() / name; }
  void WriteData(const std::string& name, const std::string& text) const {
    // ASSERT_TRUE returns from this helper only, so after a failed write the test is marked as
    // failed but goes on.
    ASSERT_TRUE(engine::WriteFileAtomically(DataFile(name), text));
  }
  std::string ReadData(const std::string& name) const {
    // A file that cannot be read gives this text, which then shows up in the message of a failed
    // search.
    return engine::ReadWholeFile(DataFile(name)).value_or("<missing>");
  }

  // Both folders are declared before engine_, so member destruction takes the engine first and the
  // folders after it.
  testutil::TempDir data_{"bimsy-content"};
  testutil::TempDir content_{"bimsy-content"};
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace contenttest
