// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <ctime>
#include <functional>
#include <string>

#include "engine/Component.h"

// Date helpers on the local clock. The clock can be replaced so that tests
// choose the day.
class TimeFunctions : public engine::Component {
 public:
  // Gives the local broken-down time; only the date and time-of-day fields
  // need to be set (the weekday is worked out).
  using LocalClock = std::function<std::tm()>;
  // An empty function goes back to the system's local clock.
  static void SetClock(LocalClock clock);
  // Back to the system clock, as at a process start.
  static void ResetClassState() { SetClock({}); }
  static std::tm Now();

  // Now minus as many days as today is past Sunday, same time of day.
  static std::tm GetDateForLastSunday();
  // "Sun", "Mon", ... whatever the language.
  static std::string GetTodayDayOfWeek3Letters();
  // The short date text of the C++ global locale ("%x").
  static std::string ShortDateText(const std::tm& date);
};
