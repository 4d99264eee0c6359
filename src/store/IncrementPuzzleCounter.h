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
  // The current week's Sunday as short date text, worked out once.
  static const std::string& dateLastSun();
  static inline bool bContinueCurrentWeek = false;

  // Forgets the week worked out so far (tests, a new engine).
  static void Reset();

 private:
  static inline std::optional<std::string> dateLastSun_;
};
