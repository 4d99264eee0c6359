// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {

namespace {
constexpr size_t kKeptLines = 20000;  // memory kept for readers stays bounded

// A line quoting a huge input would copy it into memory and the log file.
std::string_view Cut(std::string_view text, std::string& buffer) {
  if (text.size() <= Log::kMaxLineChars) return text;
  size_t end = Log::kMaxLineChars;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // whole characters
  buffer.assign(text.substr(0, end));
  buffer += "... (" + std::to_string(text.size()) + " bytes)";
  return buffer;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}
}  // namespace

struct Log::Impl {
  mutable std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool toStderr = true;
  std::vector<LogLine> lines;
  std::vector<Sink> sinks;
};

Log::Log() : impl_(std::make_unique<Impl>()) {
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  impl_->console = std::make_shared<spdlog::logger>("bimsy", sink);
  impl_->console->set_pattern("%^[%l]%$ %v");
  impl_->console->set_level(spdlog::level::info);
}

Log::~Log() = default;

void Log::Write(LogLevel level, std::string_view whole) {
  std::string buffer;
  const std::string_view text = Cut(whole, buffer);
  std::vector<Sink> sinks;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->lines.size() >= kKeptLines) {
      impl_->lines.erase(impl_->lines.begin(), impl_->lines.begin() + kKeptLines / 2);
    }
    impl_->lines.push_back({level, std::string(text)});
    if (impl_->toStderr) impl_->console->log(ToSpd(level), "{}", text);
    if (impl_->file) {
      impl_->file->log(ToSpd(level), "{}", text);
      if (level != LogLevel::Info) impl_->file->flush();
    }
    sinks = impl_->sinks;
  }
  const std::string copy(text);
  for (auto& sink : sinks) sink(level, copy);
}

void Log::SetFile(const std::filesystem::path& file) {
  std::lock_guard lock(impl_->mutex);
  if (file.empty()) {
    impl_->file.reset();
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  try {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false);
    impl_->file = std::make_shared<spdlog::logger>("bimsy-file", sink);
    impl_->file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    impl_->file->flush_on(spdlog::level::warn);
  } catch (const spdlog::spdlog_ex& e) {
    impl_->console->warn("cannot open log file {}: {}", file.string(), e.what());
  }
}

void Log::SetStderr(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->toStderr = on;
}

void Log::AddSink(Sink sink) {
  std::lock_guard lock(impl_->mutex);
  impl_->sinks.push_back(std::move(sink));
}

std::vector<LogLine> Log::Lines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines;
}

bool Log::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t Log::Count(std::string_view fragment) const {
  std::lock_guard lock(impl_->mutex);
  size_t n = 0;
  for (const auto& line : impl_->lines) {
    if (line.text.find(fragment) != std::string::npos) ++n;
  }
  return n;
}

void Log::Clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->lines.clear();
}

}  // namespace engine
