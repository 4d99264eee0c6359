// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "engine/Component.h"

// Statistics records, one line of text each: kept in memory, appended to
// "statistics.csv" in the user data folder, and mailed as an attachment to the
// collecting mailbox, which deletes the file once the mail went out.
// The operations are class-wide; as a component it offers them by name
// ("FlushToLocalFile", "SendStatisticsAndDeleteTheFile") to layout bindings.
class Statistics : public engine::Component {
 public:
  // Records added and not yet written to the file.
  static inline std::string sUnflushedStatistics;
  // Forgets the class-wide state (the unwritten records), as at a process start.
  static void ResetClassState();

  static void AddStatisticsHead(const std::string& s);
  static void AddStatisticsTail(const std::string& s);
  // Appends the buffer to the file and empties it; on a failed write the
  // buffer is kept for the next try.
  static void FlushToLocalFile();
  // Mails the file, if there is one, and deletes it after a successful send.
  static void SendStatisticsAndDeleteTheFile();

  // The file keeps the latest records only, so it cannot grow for ever when
  // it is never mailed: past kMaxRecords it is cut to the latest
  // kKeptRecords (in one rewrite per so many puzzles, not one each).
  static constexpr size_t kMaxRecords = 10000;
  static constexpr size_t kKeptRecords = 9500;
  // Readers take the file's last this many bytes at most: a record is a short line.
  static constexpr uintmax_t kMaxReadBytes = 2u << 20;
  // The file's last records (whole lines), at most kMaxReadBytes of them.
  static std::optional<std::string> ReadLastRecords(const std::filesystem::path& file);
  // The local date ("2026-12-23") of the last day a mail was started.
  static constexpr const char* kMailedOnKey = "StatisticsMailedOn";
  // At start: when mail is configured, the file holds records and no mail was
  // started today, mails what the file holds now in the background (up to
  // the 20 s time-out without holding the app up); after a successful send
  // exactly those records leave the file, later ones stay. A failed send is
  // tried again the next day. True when a send was started.
  static bool StartDailySend();
  // Waits for a background send to end.
  static void WaitForSend();
  // Cuts a background send short (within about a second) and waits for it;
  // the app calls it when it ends, before the engine goes.
  static void StopSend();

  // Global::fileNameSatistics: the user data folder + "/statistics.csv".
  static std::filesystem::path FilePath();

  void Awake() override;
};
