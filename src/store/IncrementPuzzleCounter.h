// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>

#include "engine/Component.h"

// The week's per-day solved-puzzle counters and the running total, kept in
// the platform settings store ("CounterSun" ... "CounterSat",
// "DateOfLastSunday", "TotalNumberOfSolvedPuzzles").
class IncrementPuzzleCounter : public engine::Component {
 public:
  // Binds "IncrementTodayPuzzleCount" (a number argument, or none for 1).
  void Awake() override;

  static void IncrementTodayPuzzleCount(int numSolved);
  static void ResetWeekValues();
  // The current week's Sunday as short date text, worked out from the clock
  // at every call: an app left running past Saturday midnight is in a new week.
  static const std::string& dateLastSun();
  static inline bool bContinueCurrentWeek = false;

  // Whether the stored counters belong to the current week.
  static bool StoredWeekIsCurrent();
  // The puzzles solved on a day ("Sun" ... "Sat") of the current week: 0 when
  // the stored counters are an earlier week's, or for an unknown day.
  static int CountForDay(const std::string& day3);

  // Forgets the week worked out so far (tests, a new engine).
  static void ResetClassState();

 private:
  static inline std::optional<std::string> dateLastSun_;
};
