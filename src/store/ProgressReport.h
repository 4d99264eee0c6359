// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

// A parent's view of one child's progress, worked out on the device from the
// statistics records ("date time,bundle,puzzle,seconds,wrong drops"), the
// scene catalogue and the resume points. Nothing leaves the device.
struct ProgressReport {
  struct Theme {
    std::string bundle;  // "2001" …
    std::string name;    // "Space" …
    int puzzles = 0;     // in the catalogue
    int completed = 0;   // distinct puzzles with a record
    int reached = 0;     // 1-based puzzle the child resumes at (puzzles when the theme is done)
    bool done = false;
  };
  struct Step {
    int difficulty = 0;
    int solved = 0;  // records
    double medianSeconds = 0.0;
    double medianWrongDrops = 0.0;
  };
  struct Day {
    std::string date;  // "YYYY-MM-DD"
    int puzzles = 0;
  };

  std::vector<Theme> themes;  // the six bundles, in order
  std::vector<Step> steps;    // difficulty steps with at least one record, ascending
  std::vector<Day> days;      // the last 14 days, oldest first, today last

  static constexpr int kDays = 14;

  // From the active child's statistics file (and records not yet written),
  // the catalogue read by Global and the settings store in use.
  static ProgressReport Build();
  // The same from a given records text; `today` is "YYYY-MM-DD".
  static ProgressReport FromRecords(const std::string& records, const std::string& today);

  static double Median(std::vector<double> values);
};
