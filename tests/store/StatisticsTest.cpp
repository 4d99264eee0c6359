// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "MailTestSupport.h"
#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "store/PlayerHash.h"
#include "store/Statistics.h"
#include "store/TimeFunctions.h"
#include "support/AppState.h"
#include "support/LocalDay.h"

using namespace mailtest;
using nlohmann::json;

namespace {

const std::string kUser = "stats@bimsy.test";
const std::string kPassword = "Qw7-statistics-pw";

class StatisticsTest : public MailEngineTest {
 protected:
  void SetUp() override {
    // Buffer, clock and send state are static and would outlive a test, so they are cleared here
    // before the base set-up and again after the base tear-down.
    ResetClassState();
    MailEngineTest::SetUp();
  }
  void TearDown() override {
    Statistics::StopSend();  // while the engine it logs to still stands
    MailEngineTest::TearDown();
    ResetClassState();
  }
  static void ResetClassState() { testutil::ResetAppStatics(); }

  std::filesystem::path StatsFile() const { return data_.path() / "statistics.csv"; }
  using MailEngineTest::WriteMailJson;
  // No recipient: the statistics go to the sender's own mailbox.
  void WriteMailJson(int port) { WriteMailJson(LoginSettings(port, kUser, kPassword)); }
};

// A tail is added as line feed plus record, a head as record plus line feed. The mixed case builds
// "h\n", then "h\n\nt", then "g\nh\n\nt", so the empty line in the middle is expected.
TEST_F(StatisticsTest, RecordsGoToTheFileInOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the file's content beforehand, if any
    std::vector<std::string> steps;     // "T:x" tail, "H:x" head, "F" flush
    std::string file;
  };
  const Case cases[] = {
      {"tails", std::nullopt, {"T:a", "T:b", "F"}, "\na\nb"},
      {"head on an empty buffer", std::nullopt, {"H:h", "F"}, "h\n"},
      {"a second flush adds nothing", std::nullopt, {"T:a", "F", "F"}, "\na"},
      {"flushes append", std::nullopt, {"T:a", "F", "T:b", "F"}, "\na\nb"},
      {"heads go in front of tails", std::nullopt, {"H:h", "T:t", "H:g", "F"}, "g\nh\n\nt"},
      {"an existing file is kept", std::string("old"), {"T:new", "F"}, "old\nnew"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(StatsFile());
    if (c.before) WriteFile(StatsFile(), *c.before);
    for (const std::string& step : c.steps) {
      if (step == "F") {
        Statistics::FlushToLocalFile();
        // Text left in the buffer would be appended a second time by the next flush.
        EXPECT_EQ(Statistics::sUnflushedStatistics, "");
      } else if (step.rfind("T:", 0) == 0) {
        Statistics::AddStatisticsTail(step.substr(2));
      } else {
        Statistics::AddStatisticsHead(step.substr(2));
      }
    }
    EXPECT_EQ(ReadFile(StatsFile()), c.file);
  }
}

// The folder makes the append fail. The buffer may be emptied only after a successful write, so
// the record is still there for the second flush.
TEST_F(StatisticsTest, RecordsSurviveAFailedFlush) {
  std::filesystem::create_directory(StatsFile());  // cannot be opened as a file
  Statistics::AddStatisticsTail("kept");
  Statistics::FlushToLocalFile();
  EXPECT_EQ(Statistics::sUnflushedStatistics, "\nkept");
  EXPECT_TRUE(log().Contains("Statistics::FlushToLocalFile() cannot append to " + StatsFile().string()));

  std::filesystem::remove(StatsFile());
  Statistics::FlushToLocalFile();
  EXPECT_EQ(ReadFile(StatsFile()), "\nkept");
}

// The listener notes any connection, so this shows that without a file the server is not even
// called.
TEST_F(StatisticsTest, WithoutAFileNothingIsSent) {
  SilentListener listener;
  WriteMailJson(listener.port());
  Statistics::SendStatisticsAndDeleteTheFile();
  EXPECT_FALSE(listener.WasContacted());
  EXPECT_FALSE(log().Contains("Exception caught"));
}

TEST_F(StatisticsTest, MailsTheFileAndDeletesItOnlyAfterASuccessfulSend) {
  PlayerHash::SetString(PlayerHash::PlayerGUID, "5f0c2a9e-7d1b-4c3e-9a8f-0b1d2e3f4a5b");
  Statistics::AddStatisticsTail("2026-12-21;puzzle;2001;solved");
  Statistics::FlushToLocalFile();

  // Server down: the file stays as it was.
  WriteMailJson(ClosedPort());
  Statistics::SendStatisticsAndDeleteTheFile();
  EXPECT_EQ(ReadFile(StatsFile()), "\n2026-12-21;puzzle;2001;solved");
  EXPECT_TRUE(log().Contains("Exception caught in SendMail() "));

  // Later records join the file, and the next send carries them all.
  Statistics::AddStatisticsTail("2026-12-22;puzzle;2002;solved");
  Statistics::FlushToLocalFile();
  // Read before the send, because a successful one deletes the file.
  const std::string sentHex = HexOfFile(StatsFile());
  SmtpServer server({.cert = TestCertificates().serverCert,
                     .key = TestCertificates().serverKey,
                     .user = kUser,
                     .password = kPassword});
  WriteMailJson(server.port());
  Statistics::SendStatisticsAndDeleteTheFile();

  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const json& m = messages[0];
  EXPECT_EQ(m["mail_from"], kUser);
  EXPECT_EQ(m["rcpt_tos"], json::array({kUser}));
  EXPECT_EQ(m["login"], kUser);
  EXPECT_EQ(m["from"], "velmora_noreply <" + kUser + ">");
  EXPECT_EQ(m["subject"], "statistics");
  // The body carries the player identifier alone; the records travel in the attachment.
  EXPECT_EQ(m["body"], "5f0c2a9e-7d1b-4c3e-9a8f-0b1d2e3f4a5b");
  ASSERT_EQ(m["attachments"].size(), 1u);
  EXPECT_EQ(m["attachments"][0]["filename"], "statistics.csv");
  EXPECT_EQ(m["attachments"][0]["hex"], sentHex);
  EXPECT_FALSE(std::filesystem::exists(StatsFile()));

  // Nothing left to send.
  Statistics::SendStatisticsAndDeleteTheFile();
  EXPECT_EQ(server.Messages().size(), 1u);
  // The login above used the password, and one send failed before it; neither may have left it in
  // the log.
  for (const auto& line : log().Lines()) EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
}

// Past the bound the file is cut to the latest kKeptRecords in one rewrite;
// until the bound is passed again each flush only appends.
TEST_F(StatisticsTest, TheFileKeepsAtMostTenThousandRecordsAndIsCutInOneGo) {
  const size_t n = Statistics::kMaxRecords;
  const size_t kept = Statistics::kKeptRecords;
  for (size_t i = 1; i <= n + 5; ++i) {
    std::string record = "r";
    record += std::to_string(i);
    Statistics::AddStatisticsTail(record);
  }
  Statistics::FlushToLocalFile();
  std::string file = ReadFile(StatsFile());
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(kept));
  std::string oldest = "\nr";
  oldest += std::to_string(n + 5 - kept + 1);
  oldest += '\n';
  EXPECT_EQ(file.rfind(oldest, 0), 0u) << file.substr(0, 20);
  EXPECT_TRUE(file.ends_with("\nr10005"));
  // Appended, the oldest kept, up to the bound; the record past it cuts again.
  for (size_t i = kept; i < n; ++i) {
    std::string record = "a";
    record += std::to_string(i);
    Statistics::AddStatisticsTail(record);
    Statistics::FlushToLocalFile();
  }
  file = ReadFile(StatsFile());
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(n));
  EXPECT_EQ(file.rfind(oldest, 0), 0u);
  Statistics::AddStatisticsTail("last");
  Statistics::FlushToLocalFile();
  file = ReadFile(StatsFile());
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(kept));
  EXPECT_TRUE(file.ends_with("\nlast"));
  // A file changed behind the app's back (records removed by hand) is counted again.
  WriteFile(StatsFile(), "\nx1\nx2");
  Statistics::AddStatisticsTail("y");
  Statistics::FlushToLocalFile();
  EXPECT_EQ(ReadFile(StatsFile()), "\nx1\nx2\ny");
}

// A file grown by hand or by an older version (20 MB here) was read whole on
// every puzzle: readers take its end, whole records only, and a flush cuts it.
TEST_F(StatisticsTest, AHugeFileIsReadFromItsEndAndCutAtTheNextFlush) {
  std::string big;
  for (int i = 0; big.size() < 20u << 20; ++i) big += "\n2027-01-01 09:00:00,2001,Space_01,3.5," + std::to_string(i);
  WriteFile(StatsFile(), big);
  const auto tail = Statistics::ReadLastRecords(StatsFile());
  ASSERT_TRUE(tail);
  EXPECT_LE(tail->size(), Statistics::kMaxReadBytes);
  EXPECT_EQ(tail->front(), '\n') << "starts at a whole record";
  EXPECT_TRUE(big.ends_with(*tail));
  Statistics::AddStatisticsTail("last");
  Statistics::FlushToLocalFile();
  const std::string file = ReadFile(StatsFile());
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(Statistics::kKeptRecords));
  EXPECT_TRUE(file.ends_with("\nlast"));
  EXPECT_LE(file.size(), Statistics::kMaxReadBytes);
}

// At start, at most once a day, without holding the app up; records written
// while the mail is under way are kept for the next one.
TEST_F(StatisticsTest, MailedAtStartAtMostOnceADayInTheBackground) {
  std::tm day = testutil::LocalDay(2026, 12, 23, 9);
  // The clock holds day by reference, so changing tm_mday below moves the date that Statistics
  // sees.
  TimeFunctions::SetClock([&] { return day; });
  Statistics::AddStatisticsTail("monday");
  Statistics::FlushToLocalFile();

  // No mail settings: nothing starts, the file stays.
  EXPECT_FALSE(Statistics::StartDailySend());
  // Server down: tried once that day, the file stays as it was.
  WriteMailJson(ClosedPort());
  EXPECT_TRUE(Statistics::StartDailySend());
  Statistics::WaitForSend();
  EXPECT_EQ(ReadFile(StatsFile()), "\nmonday");
  EXPECT_FALSE(Statistics::StartDailySend());

  SmtpServer server({.cert = TestCertificates().serverCert,
                     .key = TestCertificates().serverKey,
                     .user = kUser,
                     .password = kPassword});
  WriteMailJson(server.port());
  day.tm_mday = 24;
  ASSERT_TRUE(Statistics::StartDailySend());
  // Written while the mail may still be under way. The attachment must hold "monday" alone, so the
  // text to send has to be settled before StartDailySend returns, and afterwards only that part
  // may leave the file.
  Statistics::AddStatisticsTail("during");
  Statistics::FlushToLocalFile();
  Statistics::WaitForSend();
  ASSERT_EQ(server.Messages().size(), 1u);
  const json m = server.Messages()[0];
  EXPECT_EQ(m["subject"], "statistics");
  ASSERT_EQ(m["attachments"].size(), 1u);
  EXPECT_EQ(m["attachments"][0]["filename"], "statistics.csv");
  EXPECT_EQ(m["attachments"][0]["hex"], "0a6d6f6e646179");  // "\nmonday"
  EXPECT_EQ(ReadFile(StatsFile()), "\nduring");
  // Records that were not sent wait in statistics.csv, not as a mail in the outbox folder.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "outbox"));

  // Once that day; the next day the rest goes.
  EXPECT_FALSE(Statistics::StartDailySend());
  day.tm_mday = 25;
  ASSERT_TRUE(Statistics::StartDailySend());
  Statistics::WaitForSend();
  ASSERT_EQ(server.Messages().size(), 2u);
  EXPECT_EQ(server.Messages()[1]["attachments"][0]["hex"], "0a647572696e67");  // "\nduring"
  EXPECT_FALSE(std::filesystem::exists(StatsFile()));
  // Nothing to send: nothing starts.
  day.tm_mday = 26;
  EXPECT_FALSE(Statistics::StartDailySend());
}

// A server that never answers neither holds up the start nor the end of the app.
TEST_F(StatisticsTest, ASilentServerIsLeftBehindWhenTheAppEnds) {
  SilentListener listener;
  WriteMailJson(listener.port());
  Statistics::AddStatisticsTail("kept");
  Statistics::FlushToLocalFile();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Statistics::StartDailySend());
  // Has to abandon the waiting send and not sit out its time-out. As nothing was delivered, the
  // record stays in the file for a later send.
  Statistics::StopSend();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0) << "the 20 s mail time-out must not hold the app's end";
  EXPECT_EQ(ReadFile(StatsFile()), "\nkept");
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "outbox"));
  // Later sends are not cancelled.
  EXPECT_FALSE(Statistics::StartDailySend());  // today's was made
}

}  // namespace
