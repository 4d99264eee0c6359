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

namespace contenttest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bimsy-content-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A quiet engine over fresh data and content folders, with every class-wide
// state of the content and store classes forgotten, as at a process start.
class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void TearDown() override {
    ResetAppState();
    engine_.reset();
  }

  // A new "process" over the same folders.
  void Restart() {
    ResetAppState();
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{
        .dataDir = data_.path(), .assetDir = {}, .contentDir = content_.path(), .seed = 1234,
        .logToStderr = false, .openUrls = false});
  }
  static void ResetAppState() {
    Global::Reset();
    PlayerHash::Reset();
    IncrementPuzzleCounter::Reset();
    TimeFunctions::SetClock({});
  }
  engine::Engine& engine() { return *engine_; }
  std::filesystem::path DataFile(const std::string& name) const { return data_.path() / name; }
  void WriteData(const std::string& name, const std::string& text) const {
    ASSERT_TRUE(engine::WriteFileAtomically(DataFile(name), text));
  }
  std::string ReadData(const std::string& name) const {
    return engine::ReadWholeFile(DataFile(name)).value_or("<missing>");
  }

  TempFolder data_;
  TempFolder content_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace contenttest
