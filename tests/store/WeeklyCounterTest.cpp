// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "content/ContentTestSupport.h"
#include "engine/FileWriter.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"

namespace {

// Drives the weekly puzzle counters with a fake clock: seven per-day values, the date text of the
// last Sunday and a running total, all held in the engine's settings. A count compares the stored
// Sunday text with the one for the clock's day; equal text adds to the week, different text zeroes
// the seven days first, while the total carries on. The clock has to be set before a count or a
// reading, since it decides both the day and the week.
std::tm Day(int year, int month, int day, int hour = 12) { return testutil::LocalDay(year, month, day, hour, 34); }

const char* const kDays[] = {"CounterSun", "CounterMon", "CounterTue", "CounterWed",
                             "CounterThu", "CounterFri", "CounterSat"};

class WeeklyCounterTest : public contenttest::AppStateTest {
 protected:
  // The next "process" runs on this day.
  void StartOn(const std::tm& day) {
    Restart();
    // Captured by copy, because the clock is called after StartOn has returned and its parameter
    // may be gone.
    TimeFunctions::SetClock([day] { return day; });
  }
  // The fallback is -1 so that a missing key can't pass for a counter that is 0.
  int Get(const char* key) { return engine().settings().GetInt(key, -1); }
  std::string Sunday() { return engine().settings().GetString("DateOfLastSunday", "<none>"); }
};

TEST_F(WeeklyCounterTest, LastSundayKeepsTheTimeOfDayAcrossMonthsAndYears) {
  const struct {
    std::tm day;
    int sundayYear, sundayMonth, sundayDay;
    const char* name;
  } cases[] = {
      {Day(2024, 1, 9), 2024, 1, 7, "Tuesday"},     {Day(2024, 1, 7), 2024, 1, 7, "Sunday"},
      {Day(2024, 3, 2), 2024, 2, 25, "Saturday"},   {Day(2025, 1, 1), 2024, 12, 29, "Wednesday"},
      {Day(2024, 3, 1, 23), 2024, 2, 25, "Friday"},
  };
  for (const auto& c : cases) {
    TimeFunctions::SetClock([&] { return c.day; });
    // The result is the day less tm_wday days: Wednesday 2025-01-01 less 3 gives 2024-12-29, and a
    // Sunday gives itself.
    const std::tm sunday = TimeFunctions::GetDateForLastSunday();
    EXPECT_EQ(sunday.tm_wday, 0) << c.name;
    EXPECT_EQ(sunday.tm_year + 1900, c.sundayYear) << c.name;
    EXPECT_EQ(sunday.tm_mon + 1, c.sundayMonth) << c.name;
    EXPECT_EQ(sunday.tm_mday, c.sundayDay) << c.name;
    EXPECT_EQ(sunday.tm_hour, c.day.tm_hour) << c.name;
    EXPECT_EQ(sunday.tm_min, 34) << c.name;
    EXPECT_TRUE(engine().log().Contains(std::string("dateToday=") + c.name)) << c.name;
    EXPECT_EQ(TimeFunctions::GetTodayDayOfWeek3Letters(), std::string(c.name, 3));
  }
  EXPECT_EQ(TimeFunctions::ShortDateText(Day(2024, 1, 7)), "01/07/24");  // the "C" locale's short date
}

TEST_F(WeeklyCounterTest, CountsIntoTheWeekAndStartsANewOne) {
  StartOn(Day(2024, 1, 9));  // a Tuesday, nothing stored yet
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(1);
  // The other days read 0, not the -1 of a missing key: the first count creates all seven.
  for (const char* key : kDays) EXPECT_EQ(Get(key), std::string(key) == "CounterTue" ? 1 : 0) << key;
  EXPECT_EQ(Sunday(), "01/07/24");
  EXPECT_EQ(Get("TotalNumberOfSolvedPuzzles"), 1);
  EXPECT_FALSE(IncrementPuzzleCounter::bContinueCurrentWeek);
  EXPECT_TRUE(engine().log().Contains("dateLastSun=01/07/24"));
  EXPECT_TRUE(engine().log().Contains("Last Sun in Player Pref: "));
  EXPECT_TRUE(engine().log().Contains("The structure for storing daily counters was missing. I created the new one."));

  engine().settings().SetInt("CounterMon", 4);  // as if counted yesterday
  // Tuesday goes from 1 to 3, and so does the total: it is kept on its own, not summed from the
  // days, so the 4 set by hand doesn't enter it.
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(2);
  EXPECT_EQ(Get("CounterTue"), 3);
  EXPECT_EQ(Get("CounterMon"), 4);
  EXPECT_EQ(Get("TotalNumberOfSolvedPuzzles"), 3);
  EXPECT_TRUE(IncrementPuzzleCounter::bContinueCurrentWeek);
  EXPECT_TRUE(engine().log().Contains("The player pref has current week: 01/07/24"));

  // The counters reached the disk: a new process on the next Monday sees them.
  StartOn(Day(2024, 1, 15));
  // A restart alone resets nothing; the count below does, on finding 01/07/24 stored where
  // 01/14/24 is due.
  EXPECT_EQ(Get("CounterTue"), 3);
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(1);
  for (const char* key : kDays) EXPECT_EQ(Get(key), std::string(key) == "CounterMon" ? 1 : 0) << key;
  EXPECT_EQ(Sunday(), "01/14/24");
  EXPECT_EQ(Get("TotalNumberOfSolvedPuzzles"), 4);
  EXPECT_TRUE(engine().log().Contains("Last Sun in Player Pref: 01/07/24"));
  EXPECT_TRUE(engine().log().Contains(
      "The player pref has older week: 01/07/24; Reset all values for the current week in SettingsStore."));
}

TEST_F(WeeklyCounterTest, CountingNothing) {
  StartOn(Day(2024, 1, 9));
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(2);
  const auto before = engine().settings().Values();
  // A write still pending could bring the file back after the removal, and the existence check
  // below would then prove nothing.
  engine::WaitForBackgroundWrites();
  std::filesystem::remove(engine().settings().File());
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(0);
  EXPECT_EQ(engine().settings().Values(), before) << "the same week: nothing changes";
  engine::WaitForBackgroundWrites();
  EXPECT_TRUE(std::filesystem::exists(engine().settings().File())) << "but the store is written";

  StartOn(Day(2024, 1, 16));  // a new week
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(0);
  for (const char* key : kDays) EXPECT_EQ(Get(key), 0) << key;
  EXPECT_EQ(Sunday(), "01/14/24");
  EXPECT_EQ(Get("TotalNumberOfSolvedPuzzles"), 2);

  StartOn(Day(2024, 1, 23));
  // Tuesday starts the new week at 0 and is held there, and the total stays at 2 instead of
  // falling to -1.
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(-3);
  EXPECT_EQ(Get("CounterTue"), 0) << "a day never counts below zero";
  EXPECT_EQ(Get("TotalNumberOfSolvedPuzzles"), 2);
}

TEST_F(WeeklyCounterTest, ADifferentDateTextStartsANewWeek) {
  StartOn(Day(2024, 1, 7));                                         // a Sunday
  engine().settings().SetString("DateOfLastSunday", "2024-01-07");  // written under another date format
  engine().settings().SetInt("CounterSun", 5);
  // Weeks are matched by text: "2024-01-07" and "01/07/24" mean the same Sunday but differ, so the
  // 5 is dropped and the result is 1, not 6.
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(1);
  EXPECT_EQ(Get("CounterSun"), 1);
  EXPECT_EQ(Sunday(), "01/07/24");
}

TEST_F(WeeklyCounterTest, TheWeekIsDecidedAtEachCountAndEachReading) {
  StartOn(Day(2024, 1, 13, 23));  // Saturday night
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(2);
  EXPECT_EQ(IncrementPuzzleCounter::CountForDay("Sat"), 2);
  // Past midnight in the same process: a new week, counted into its own Sunday.
  TimeFunctions::SetClock([] { return Day(2024, 1, 14, 0); });
  // No count has run since midnight, so the reading itself must notice that the stored Sunday is a
  // week old.
  EXPECT_EQ(IncrementPuzzleCounter::CountForDay("Sat"), 0) << "last week's numbers are not this week's";
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(1);
  EXPECT_EQ(Sunday(), "01/14/24");
  EXPECT_EQ(Get("CounterSat"), 0);
  EXPECT_EQ(Get("CounterSun"), 1);
  EXPECT_EQ(Get("TotalNumberOfSolvedPuzzles"), 3);
  // The next start in that week keeps it.
  StartOn(Day(2024, 1, 15));
  IncrementPuzzleCounter::IncrementTodayPuzzleCount(1);
  EXPECT_EQ(IncrementPuzzleCounter::CountForDay("Sun"), 1);
  EXPECT_EQ(IncrementPuzzleCounter::CountForDay("Mon"), 1);
  EXPECT_EQ(IncrementPuzzleCounter::CountForDay("Tue"), 0);
  // A name that is no day's reads as 0.
  EXPECT_EQ(IncrementPuzzleCounter::CountForDay("Xyz"), 0);
}

}  // namespace
