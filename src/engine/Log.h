// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// Information, warning and error lines. Lines go to stderr, to a log file once
// one is set, to any added sinks, and are kept in memory so tests can read them.
class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // Lines longer than kMaxLineChars are cut there, with their full length noted.
  void Write(LogLevel level, std::string_view text);
  static constexpr size_t kMaxLineChars = 400;

  // Appends to this file from now on (the folder is created); an empty path
  // stops writing to a file.
  void SetFile(const std::filesystem::path& file);
  void SetStderr(bool on);
  void AddSink(Sink sink);

  std::vector<LogLine> Lines() const;
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
