// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ProgressReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>

#include "content/Global.h"
#include "content/ThemeTable.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/SettingsStore.h"
#include "store/PlayerProgress.h"
#include "store/Statistics.h"
#include "store/TimeFunctions.h"

namespace {

// Turns statistics records into figures per theme, per difficulty step and per day. Build joins
// the file's last records with the unwritten buffer and passes the text to FromRecords, which
// parses it, drops what came before the last reset and goes over the remaining list for each group
// of figures. Theme figures also use resume points from the settings, and steps need the
// catalogue's difficulties. Without a catalogue the puzzle counts are 0 and there are no steps.
struct Record {
  std::string stamp;  // "YYYY-MM-DD HH:MM:SS"
  std::string date;
  std::string bundle;
  std::string name;
  double seconds = 0.0;
  double wrong = 0.0;
};

// Empty fields in the middle are kept, but one after a final separator is not: "a,,b" gives three
// parts and "a," gives one.
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

bool ToNumber(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole field must be a number: "12x" leaves end on the x and fails. strtod also accepts
  // "inf" and "nan", which isfinite turns away.
  return !s.empty() && end && *end == '\0' && std::isfinite(out) && out >= 0.0;
}

// A record the puzzle screen wrote; anything else (an old or damaged line) is left out.
bool Parse(const std::string& line, Record& r) {
  const auto f = Split(line, ',');
  // Ten characters at least keep the substr and the looks at positions 4 and 7 in range. Fields
  // past the fifth are ignored.
  if (f.size() < 5 || f[0].size() < 10) return false;
  r.stamp = f[0];
  r.date = f[0].substr(0, 10);
  if (r.date[4] != '-' || r.date[7] != '-') return false;
  r.bundle = f[1];
  r.name = f[2];
  return ToNumber(f[3], r.seconds) && ToNumber(f[4], r.wrong);
}

std::string DateText(const std::tm& t) {
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

}  // namespace

double ProgressReport::Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // For 1, 3, 8 this is v[1] = 3; for 1, 3, 8, 10 it is (3 + 8) / 2 = 5.5. The vector is a copy,
  // so the caller's order is untouched.
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

ProgressReport ProgressReport::FromRecords(const std::string& records, const std::string& today) {
  ProgressReport report;
  const IRSceneContainer* catalogue = Global::SceneContainer();
  std::map<std::string, int> difficultyOf;
  std::map<std::string, int> puzzlesIn;
  if (catalogue && catalogue->maIRScenes) {
    for (const IRScene& s : *catalogue->maIRScenes) {
      if (s.Name) difficultyOf[*s.Name] = s.Difficulty;
      ++puzzlesIn[s.Bundle.value_or("")];
    }
  }

  auto& settings = engine::Engine::Get().settings();
  // After "Reset progress" the figures start again; the records stay for the statistics mail.
  const std::string resetAt = settings.GetString(PlayerProgress::kResetAtKey, "");
  std::vector<Record> all;
  std::istringstream in(records);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Record r;
    // The comparison is by text and strict, so a record stamped in the very second of the reset is
    // left out.
    if (Parse(line, r) && r.stamp > resetAt) all.push_back(r);
  }

  const auto themes = ThemeTable::All();
  for (int b = 0; b < static_cast<int>(themes.size()); ++b) {
    Theme t;
    t.bundle = themes[static_cast<size_t>(b)].bundle;
    t.name = themes[static_cast<size_t>(b)].name;
    // A bundle with no scenes gets 0 here, because operator[] adds the missing entry.
    t.puzzles = puzzlesIn[t.bundle];
    std::set<std::string> solved;
    for (const Record& r : all) {
      // The set counts a puzzle solved several times once.
      if (r.bundle == t.bundle) solved.insert(r.name);
    }
    t.completed = static_cast<int>(solved.size());
    const int resume = settings.GetInt("LastPuzzleSolvedInTheme" + std::to_string(b), 0);
    t.done = settings.GetInt("nBundleIndex" + std::to_string(b + 1), 0) == 1 || (t.puzzles > 0 && resume >= t.puzzles);
    // With 20 puzzles, a resume value of 4 gives 5, and 0 gives 1. A theme without puzzles needs
    // the lower bound 0, since std::clamp must not get a lower bound above the upper one.
    t.reached = t.done ? t.puzzles : std::clamp(resume + 1, t.puzzles > 0 ? 1 : 0, t.puzzles);
    report.themes.push_back(t);
  }

  // Keyed by difficulty, so the steps come out ascending; each pair holds the seconds first, then
  // the wrong drops.
  std::map<int, std::pair<std::vector<double>, std::vector<double>>> byStep;
  for (const Record& r : all) {
    auto it = difficultyOf.find(r.name);
    // A puzzle not in the catalogue has no difficulty, so it is missing from the steps but still
    // counts for its theme and day.
    if (it == difficultyOf.end()) continue;
    byStep[it->second].first.push_back(r.seconds);
    byStep[it->second].second.push_back(r.wrong);
  }
  for (auto& [difficulty, v] : byStep) {
    report.steps.push_back(Step{difficulty, static_cast<int>(v.first.size()), Median(v.first), Median(v.second)});
  }

  std::tm day{};
  if (std::sscanf(today.c_str(), "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday) == 3) {
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    day.tm_hour = 12;  // away from daylight-saving edges
    std::map<std::string, int> perDay;
    for (const Record& r : all) ++perDay[r.date];
    for (int back = kDays - 1; back >= 0; --back) {
      std::tm t = day;
      // The day may drop to zero or below; mktime folds it back. 2024-03-03 less 5 days is March
      // -2, which becomes 2024-02-27.
      t.tm_mday -= back;
      t.tm_isdst = -1;
      std::mktime(&t);
      const std::string d = DateText(t);
      report.days.push_back(Day{d, perDay[d]});
    }
  }
  return report;
}

ProgressReport ProgressReport::Build() {
  std::string records = Statistics::ReadLastRecords(Statistics::FilePath()).value_or("");
  // The line feed keeps the file's last record and the buffer's first from running together. Any
  // blank line this makes fails Parse.
  records += "\n" + Statistics::sUnflushedStatistics;
  return FromRecords(records, DateText(TimeFunctions::Now()));
}
