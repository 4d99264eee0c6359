// SPDX-License-Identifier: GPL-3.0-or-later
// statistics.csv: any file gives a report of fourteen days with sane figures,
// a flush keeps at most the bounded number of records with the new one last,
// and a read takes only the file's end.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Platform.h"
#include "store/ProgressReport.h"
#include "store/Statistics.h"
#include "support/TestApp.h"

namespace fuzz {

int FuzzStatistics(const uint8_t* data, size_t size) {
  App();  // the report reads the catalogue of the engine
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ProgressReport report = ProgressReport::FromRecords(text, "2027-01-02");
  FUZZ_CHECK(report.days.size() == ProgressReport::kDays, "days");
  FUZZ_CHECK(report.days.back().date == "2027-01-02", "today last: " + report.days.back().date);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (const auto& d : report.days) FUZZ_CHECK(d.puzzles >= 0 && static_cast<size_t>(d.puzzles) <= lines, "a day");
  for (const auto& s : report.steps) {
    FUZZ_CHECK(s.solved > 0 && static_cast<size_t>(s.solved) <= lines, "a step's count");
    FUZZ_CHECK(std::isfinite(s.medianSeconds) && std::isfinite(s.medianWrongDrops), "a step's medians");
  }

  const std::filesystem::path file = App().engine().platform().UserDataDir() / "statistics.csv";
  Global::fileNameSatistics = file.string();
  WriteFile(file, text);
  const auto tail = Statistics::ReadLastRecords(file);
  FUZZ_CHECK(tail && tail->size() <= Statistics::kMaxReadBytes, "bounded read");
  FUZZ_CHECK(text.compare(text.size() - tail->size(), tail->size(), *tail) == 0, "the read is the file's end");

  const std::string record = "2027-01-02 10:00:00,2001,Space_01,3.5,0";
  Statistics::sUnflushedStatistics.clear();
  Statistics::AddStatisticsTail(record);
  Statistics::FlushToLocalFile();
  const std::string after = engine::ReadWholeFile(file).value_or("");
  FUZZ_CHECK(after.size() >= record.size() && after.compare(after.size() - record.size(), record.size(), record) == 0,
             "the new record is last");
  size_t records = 0;
  for (size_t pos = 0; pos < after.size();) {
    size_t nl = after.find('\n', pos);
    if (nl == std::string::npos) nl = after.size();
    records += nl > pos;
    pos = nl + 1;
  }
  FUZZ_CHECK(records <= Statistics::kMaxRecords, "records kept: " + std::to_string(records));
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzStatistics)
