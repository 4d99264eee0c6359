// SPDX-License-Identifier: GPL-3.0-or-later
// The whole app headless, as a screen test starts it: the class-wide state
// forgotten, a fresh data folder, the app's components, no browser opened;
// the statics forgotten again once it is gone.
#pragma once
#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "support/TestApp.h"

namespace testutil {

struct ScreenAppOptions {
  int width = 1024;
  int height = 768;
  std::string language;  // empty: the app's own choice
};

class ScreenApp {
 public:
  explicit ScreenApp(const ScreenAppOptions& options = {});
  ScreenApp(const ScreenApp&) = delete;
  ScreenApp& operator=(const ScreenApp&) = delete;

  // The app started and, where one was asked for, its language set.
  bool Ok() const { return ok_; }
  engine::TestApp& app() { return app_; }
  engine::TestApp* operator->() { return &app_; }
  const std::filesystem::path& data() const { return data_.path(); }

  // Loads a screen; the puzzle screen plays the first theme, as chosen on the home screen.
  bool Load(const std::string& screen);
  // The family at its fullest, before a screen is loaded: four children (a
  // Remove button each) and a fortnight of puzzles over many steps (the step
  // table full, bars every day), seen on the same Wednesday each time.
  void FillFamilyAndProgress();

 private:
  // Destroyed last: the statics are forgotten after the app is gone.
  struct Statics {
    Statics();
    ~Statics();
  } statics_;
  TempDir data_;
  engine::TestApp app_;
  bool ok_ = false;
};

}  // namespace testutil
