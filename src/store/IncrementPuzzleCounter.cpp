// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/IncrementPuzzleCounter.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "store/TimeFunctions.h"

namespace {
// The names end in the three-letter day that CountForDay receives and that
// IncrementTodayPuzzleCount gets from the clock; a different spelling would split the counters.
const char* const kDayKeys[] = {"CounterSun", "CounterMon", "CounterTue", "CounterWed",
                                "CounterThu", "CounterFri", "CounterSat"};
constexpr const char* kSettingsLabel = "SettingsStore";
}  // namespace

void IncrementPuzzleCounter::Awake() {
  // A float argument is rounded to the nearest whole number; an argument of another type, or none,
  // counts as one puzzle.
  RegisterHandler("IncrementTodayPuzzleCount", [](const engine::HandlerArg& arg) {
    int count = 1;
    if (auto f = std::get_if<float>(&arg)) count = static_cast<int>(std::lround(*f));
    IncrementTodayPuzzleCount(count);
  });
}

// The reference points at a shared string that the next call replaces, so copy it to keep a value,
// as IncrementTodayPuzzleCount does.
const std::string& IncrementPuzzleCounter::dateLastSun() {
  dateLastSun_ = TimeFunctions::ShortDateText(TimeFunctions::GetDateForLastSunday());
  return *dateLastSun_;
}

bool IncrementPuzzleCounter::StoredWeekIsCurrent() {
  auto& settings = engine::Engine::Get().settings();
  return settings.HasKey("DateOfLastSunday") && settings.GetString("DateOfLastSunday") == dateLastSun();
}

int IncrementPuzzleCounter::CountForDay(const std::string& day3) {
  for (const char* key : kDayKeys) {
    if (key == "Counter" + day3) {
      // Old counters are only hidden here, not cleared; the reset waits for the next increment.
      return StoredWeekIsCurrent() ? engine::Engine::Get().settings().GetInt(key, 0) : 0;
    }
  }
  return 0;
}

void IncrementPuzzleCounter::ResetClassState() {
  dateLastSun_.reset();
  bContinueCurrentWeek = false;
}

// Stores the new week's Sunday and zeroes all seven days. The running total is left alone.
void IncrementPuzzleCounter::ResetWeekValues() {
  auto& settings = engine::Engine::Get().settings();
  settings.SetString("DateOfLastSunday", dateLastSun());
  for (const char* key : kDayKeys) settings.SetInt(key, 0);
}

void IncrementPuzzleCounter::IncrementTodayPuzzleCount(int numSolved) {
  auto& engine = engine::Engine::Get();
  auto& settings = engine.settings();
  auto& log = engine.log();
  const std::string sunday = dateLastSun();
  const bool hasWeek = settings.HasKey("DateOfLastSunday");
  const std::string stored = hasWeek ? settings.GetString("DateOfLastSunday") : "";
  log.Info("dateLastSun=" + sunday);
  log.Info("Last Sun in Player Pref: " + stored);

  // Counters continue only if the stored Sunday equals this week's; a missing or different one
  // leads to ResetWeekValues below.
  if (hasWeek && stored == sunday) {
    log.Info("The player pref has current week: " + stored);
    bContinueCurrentWeek = true;
  } else if (hasWeek) {
    log.Info("The player pref has older week: " + stored + "; Reset all values for the current week in " +
             kSettingsLabel + ".");
    bContinueCurrentWeek = false;
  } else {
    log.Info("The structure for storing daily counters was missing. I created the new one.");
    bContinueCurrentWeek = false;
  }

  const std::string dayKey = "Counter" + TimeFunctions::GetTodayDayOfWeek3Letters();
  // With zero or fewer solved, a current week and the total stay unchanged, but an outdated week
  // is still reset.
  bool countTotal = numSolved >= 1;
  if (bContinueCurrentWeek) {
    if (countTotal) settings.SetInt(dayKey, settings.GetInt(dayKey, 0) + numSolved);
  } else {
    ResetWeekValues();
    // Must follow the reset, which zeroes today as well. In a new week 2 solved gives 2, while in
    // a current week holding 3 it gives 5.
    settings.SetInt(dayKey, numSolved > 0 ? numSolved : 0);  // a day never counts below zero
  }
  if (countTotal) {
    const char* total = "TotalNumberOfSolvedPuzzles";
    settings.SetInt(total, settings.HasKey(total) ? settings.GetInt(total) + numSolved : numSolved);
  }
  settings.SaveInBackground();  // counted at a completion: its frame does not wait for the disk
}
