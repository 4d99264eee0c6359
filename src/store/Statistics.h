#pragma once
#include <filesystem>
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

  static void AddStatisticsHead(const std::string& s);
  static void AddStatisticsTail(const std::string& s);
  // Appends the buffer to the file and empties it; on a failed write the
  // buffer is kept for the next try.
  static void FlushToLocalFile();
  // Mails the file, if there is one, and deletes it after a successful send.
  static void SendStatisticsAndDeleteTheFile();

  // Global::fileNameSatistics: the user data folder + "/statistics.csv".
  static std::filesystem::path FilePath();

  void Awake() override;
};
