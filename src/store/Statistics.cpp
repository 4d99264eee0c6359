// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Statistics.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/Smtp.h"
#include "store/MailSettings.h"
#include "store/PlayerHash.h"
#include "store/TimeFunctions.h"
#include "store/Utils.h"

namespace {

// The file is appended to on the main thread and cut after a background
// send; both hold this while they touch it.
std::mutex g_fileMutex;
std::thread g_sender;
// True from just before the thread starts until its outbox folder is gone.
std::atomic<bool> g_sending{false};

// Records (non-empty lines) in the file as far as this process knows: read
// once, then counted as they are appended; unknown again after the file was
// rewritten elsewhere (a mail's records leaving it, the file removed or
// edited: its size is not the one left here). Under g_fileMutex.
std::optional<size_t> g_records;
std::filesystem::path g_countedFile;
uintmax_t g_countedSize = 0;

void NoteSize(const std::filesystem::path& file) {
  std::error_code ec;
  g_countedFile = file;
  g_countedSize = std::filesystem::file_size(file, ec);
  if (ec) g_records.reset();
}

size_t CountRecords(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    n += nl > pos;
    pos = nl + 1;
  }
  return n;
}

// Reads the file's last records and, when there are more than kMaxRecords
// or it is over kMaxReadBytes, keeps the latest kKeptRecords of them, each
// after a line feed as the tail records are written. Learns the count.
void TrimToLastRecords(const std::filesystem::path& file) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  auto text = Statistics::ReadLastRecords(file);
  if (!text) return;
  std::vector<std::string_view> records;
  const std::string_view all(*text);
  for (size_t pos = 0; pos < all.size();) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string_view::npos) nl = all.size();
    if (nl > pos) records.push_back(all.substr(pos, nl - pos));
    pos = nl + 1;
  }
  g_records = records.size();
  if (records.size() <= Statistics::kMaxRecords && (ec || size <= Statistics::kMaxReadBytes)) return;
  // The latest that fit both bounds with room to spare, so the next trim is
  // kMaxRecords - kKeptRecords appends away.
  size_t first = records.size() > Statistics::kKeptRecords ? records.size() - Statistics::kKeptRecords : 0;
  size_t bytes = 0;
  for (size_t i = records.size(); i > first; --i) {
    bytes += records[i - 1].size() + 1;
    if (bytes > Statistics::kMaxReadBytes / 4 * 3) {
      first = i;
      break;
    }
  }
  std::string kept;
  for (size_t i = first; i < records.size(); ++i) {
    kept += '\n';
    kept += records[i];
  }
  std::string error;
  if (!engine::WriteFileAtomically(file, kept, &error)) {
    engine::Engine::Get().log().Error("Statistics: cannot shorten " + file.string() + ": " + error);
    return;
  }
  g_records = records.size() - first;
}

// tm counts years from 1900 and months from 0, so 126, 11, 23 becomes "2026-12-23".
std::string IsoDate(const std::tm& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

}  // namespace

std::optional<std::string> Statistics::ReadLastRecords(const std::filesystem::path& file) {
  auto text = engine::ReadFileTail(file, kMaxReadBytes);
  if (!text) return text;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  // Cut inside a record: the part before the first line feed is no record.
  if (!ec && size > text->size()) {
    const size_t nl = text->find('\n');
    text->erase(0, nl == std::string::npos ? text->size() : nl);
  }
  return text;
}

std::filesystem::path Statistics::FilePath() {
  Global::EnsureStarted();
  return Global::fileNameSatistics;
}

// The new line goes before the lines buffered so far, so of two calls the later one comes first.
void Statistics::AddStatisticsHead(const std::string& s) { sUnflushedStatistics = s + "\n" + sUnflushedStatistics; }

// The line feed leads: two calls on an empty buffer give "\nr1\nr2", so the first record also
// starts a new line after what the file already holds.
void Statistics::AddStatisticsTail(const std::string& s) { sUnflushedStatistics = sUnflushedStatistics + "\n" + s; }

void Statistics::FlushToLocalFile() {
  const auto file = FilePath();
  std::lock_guard lock(g_fileMutex);
  std::error_code ec;
  if (g_records && (file != g_countedFile || std::filesystem::file_size(file, ec) != g_countedSize || ec)) {
    g_records.reset();
  }
  std::string error;
  bool appended = engine::AppendToFile(file, sUnflushedStatistics, &error);
  if (!appended && std::filesystem::is_symlink(file, ec)) {
    // A link in the file's place is never written through; it goes aside, and
    // the records start a file of their own.
    const std::string aside = engine::SetAside(file);
    engine::Engine::Get().log().Error("Statistics: " + file.string() + " is a link; set aside as " + aside);
    appended = !aside.empty() && engine::AppendToFile(file, sUnflushedStatistics, &error);
  }
  if (!appended) {
    // Keeping the buffer means the records go out with the next flush instead of being lost.
    engine::Engine::Get().log().Error("Statistics::FlushToLocalFile() cannot append to " + file.string() + ": " +
                                      error);
    return;
  }
  const size_t added = CountRecords(sUnflushedStatistics);
  sUnflushedStatistics.clear();
  if (added == 0) return;
  if (g_records) *g_records += added;
  // While a mail is under way its records stay where it expects them. The
  // file is read only once, or when a bound is passed: each completion adds to it.
  if (!g_sending) {
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (!g_records || *g_records > kMaxRecords || (!ec && size > kMaxReadBytes)) TrimToLastRecords(file);
  }
  NoteSize(file);
}

void Statistics::ResetClassState() {
  sUnflushedStatistics.clear();
  std::lock_guard lock(g_fileMutex);
  g_records.reset();
}

bool Statistics::StartDailySend() {
  WaitForSend();
  auto& eng = engine::Engine::Get();
  auto& log = eng.log();
  if (!engine::SmtpAvailable()) {
    // No mail here, so no thread either: the records wait in the file.
    log.Info("Statistics: not mailed (no mail on this platform)");
    return false;
  }
  const MailSettings mail = MailSettings::Load();
  if (!mail.Complete()) {
    log.Info("Statistics: not mailed (" + mail.WhyIncomplete() + ")");
    return false;
  }
  auto& settings = eng.settings();
  const std::string today = IsoDate(TimeFunctions::Now());
  if (settings.GetString(kMailedOnKey) == today) return false;

  const auto file = FilePath();
  std::string snapshot;
  {
    std::lock_guard lock(g_fileMutex);
    TrimToLastRecords(file);  // a file grown by hand or by an older version goes out bounded
    snapshot = engine::ReadWholeFile(file).value_or("");
  }
  if (snapshot.find_first_not_of('\n') == std::string::npos) return false;
  // The mail carries a copy, so records written meanwhile are not half sent.
  const auto outbox = eng.platform().UserDataDir() / "outbox";
  const auto copy = outbox / "statistics.csv";
  std::error_code ec;
  std::string error;
  if (!engine::MakeFolder(outbox, &error) || !engine::WriteFileAtomically(copy, snapshot, &error)) {
    log.Error("Statistics: cannot prepare the mail: " + error);
    return false;
  }
  settings.SetString(kMailedOnKey, today);
  settings.Save();

  const std::string body = PlayerHash::GetString(PlayerHash::PlayerGUID).value_or("");
  g_sending = true;
  auto send = [mail, body, file, copy, outbox, snapshot] {
    if (Utils::SendMail(mail, mail.user, mail.recipient, "statistics", body, copy.string())) {
      std::lock_guard lock(g_fileMutex);
      const std::string now = engine::ReadWholeFile(file).value_or("");
      std::error_code rec;
      if (now.compare(0, snapshot.size(), snapshot) == 0) {
        const std::string rest = now.substr(snapshot.size());
        std::string werror;
        if (rest.empty()) {
          std::filesystem::remove(file, rec);
        } else if (!engine::WriteFileAtomically(file, rest, &werror)) {
          engine::Engine::Get().log().Error("Statistics: the sent records stay in the file: " + werror);
        }
      }
      if (rec) {
        engine::Engine::Get().log().Error("Exception caught in SendStatisticsAndDeleteTheFile() during delete " +
                                          rec.message());
      }
    }
    std::error_code rec;
    std::filesystem::remove_all(outbox, rec);
    g_sending = false;
  };
  try {
    g_sender = std::thread(std::move(send));
  } catch (const std::system_error& e) {
    // A build without threads: the records wait, as with no mail at all.
    log.Error(std::string("Statistics: cannot start the mail: ") + e.what());
    g_sending = false;
    std::filesystem::remove_all(outbox, ec);
    return false;
  }
  return true;
}

void Statistics::WaitForSend() {
  if (g_sender.joinable()) g_sender.join();
}

void Statistics::StopSend() {
  if (!g_sender.joinable()) return;
  // The flag is raised before the join so the sender gives up early, and lowered only after it;
  // otherwise the sender could miss it, or later sends would be refused.
  Utils::CancelSends(true);
  g_sender.join();
  Utils::CancelSends(false);
}

// Runs on the calling thread, so it blocks until the mail is through, and it attaches the file
// itself instead of a copy. A failed send leaves the file in place.
void Statistics::SendStatisticsAndDeleteTheFile() {
  const auto file = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;

  const std::string body = PlayerHash::GetString(PlayerHash::PlayerGUID).value_or("");
  const MailSettings settings = MailSettings::Load();
  if (!Utils::SendMail(settings, settings.user, settings.recipient, "statistics", body, file.string())) return;

  // Read-only bits go first: some platforms refuse to delete such a file.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, ec);
  // This sets ec anew, so the error logged below is that of the deletion, not of the permission
  // change.
  std::filesystem::remove(file, ec);
  if (ec) {
    engine::Engine::Get().log().Error("Exception caught in SendStatisticsAndDeleteTheFile() during delete " +
                                      ec.message());
  }
}

void Statistics::Awake() {
  Register("FlushToLocalFile", [] { FlushToLocalFile(); });
  Register("SendStatisticsAndDeleteTheFile", [] { SendStatisticsAndDeleteTheFile(); });
}
