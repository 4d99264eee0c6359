// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <ctime>

namespace testutil {

// A local calendar time for a test's fixed clock; the month counts from 1.
inline std::tm LocalDay(int year, int month, int day, int hour, int minute = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

}  // namespace testutil
