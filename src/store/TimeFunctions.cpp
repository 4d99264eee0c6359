// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TimeFunctions.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace {

// Gives the local date and time from one replaceable clock. Now asks the installed clock, or the
// system's if none is set, and the last-Sunday and weekday helpers build on it. They index this
// table with tm_wday, so Sunday must stay first.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

TimeFunctions::LocalClock& Clock() {
  // Built on first use, so it is ready even if SetClock runs during static initialisation.
  static TimeFunctions::LocalClock clock;
  return clock;
}

// Fills in the weekday and folds out-of-range fields back into a real date.
std::tm Normalize(std::tm t) {
  t.tm_isdst = -1;
  std::mktime(&t);
  return t;
}

}  // namespace

void TimeFunctions::SetClock(LocalClock clock) { Clock() = std::move(clock); }

std::tm TimeFunctions::Now() {
  if (Clock()) return Normalize(Clock()());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::tm TimeFunctions::GetDateForLastSunday() {
  std::tm today = Now();
  const int daysPastSunday = today.tm_wday;
  engine::Engine::Get().log().Info(std::string("dateToday=") + kDayNames[daysPastSunday]);
  // On Wednesday the 3rd this gives day 0, which Normalize turns into the last day of the month
  // before. On a Sunday nothing is taken off.
  today.tm_mday -= daysPastSunday;
  return Normalize(today);
}

std::string TimeFunctions::GetTodayDayOfWeek3Letters() { return std::string(kDayNames[Now().tm_wday], 3); }

std::string TimeFunctions::ShortDateText(const std::tm& date) {
  std::ostringstream out;
  out.imbue(std::locale());
  out << std::put_time(&date, "%x");
  return out.str();
}
