// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Log.h"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/FileUtil.h"

namespace engine {

namespace {
// Sends each message to stderr, an optional file, a bounded list in memory and any added sinks.
// Everything goes through Write, which shortens the text, records it and writes it out under one
// mutex, then calls the sinks after letting the mutex go. The readers search the list in memory,
// so they see shortened texts and no lines already dropped.
constexpr size_t kKeptLines = 20000;  // memory kept for readers stays bounded

// A line quoting a huge input would copy it into memory and the log file.
std::string_view Cut(std::string_view text, std::string& buffer) {
  // The result views either the caller's text or the buffer, so both must outlive it.
  if (text.size() <= Log::kMaxLineChars) return text;
  // This is the first byte to be dropped. If it continues a UTF-8 character, the cut moves back to
  // where that character starts: a two-byte character at 399 and 400 is left out whole.
  size_t end = Log::kMaxLineChars;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // whole characters
  buffer.assign(text.substr(0, end));
  buffer += "... (" + std::to_string(text.size()) + " bytes)";
  return buffer;
}

// Appends to a file opened the safe way (never through a link); spdlog's own
// file sink opens by name and follows one.
class FdSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Takes over the descriptor and closes it when the sink goes.
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override { ::close(fd_); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    const char* p = line.data();
    size_t left = line.size();
    // A write may take only part of the line, so the rest is sent again; an interrupted call is
    // simply repeated.
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // a full disk loses log lines, never the app
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  // Each line goes straight to the descriptor, so there is no buffer here to flush.
  void flush_() override {}

 private:
  int fd_;
};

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

// The mutex guards all the other fields.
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
    // At 20000 lines the oldest 10000 go in one step, so the cost of moving the rest is not paid
    // for each new line.
    if (impl_->lines.size() >= kKeptLines) {
      impl_->lines.erase(impl_->lines.begin(), impl_->lines.begin() + kKeptLines / 2);
    }
    impl_->lines.push_back({level, std::string(text)});
    // The text is passed as an argument, not as the format, so braces in it are printed as they
    // are.
    if (impl_->toStderr) impl_->console->log(ToSpd(level), "{}", text);
    if (impl_->file) {
      impl_->file->log(ToSpd(level), "{}", text);
      if (level != LogLevel::Info) impl_->file->flush();
    }
    sinks = impl_->sinks;
  }
  // The sinks run from a copy of the list with the mutex free, so one may call Lines or AddSink
  // without blocking itself.
  const std::string copy(text);
  for (auto& sink : sinks) sink(level, copy);
}

void Log::SetFile(const std::filesystem::path& file) {
  std::lock_guard lock(impl_->mutex);
  if (file.empty()) {
    impl_->file.reset();
    return;
  }
  std::string error;
  // The mode given here applies only to a newly created file; the fchmod below brings an existing
  // one to the same permissions.
  const int fd = OpenFile(file, O_WRONLY | O_APPEND | O_CREAT, 0600, &error);
  if (fd < 0) {
    // Goes straight to the console because Write would lock the mutex already held here. The
    // previous log file, if any, stays in use.
    impl_->console->warn("cannot open log file: {}", error);
    return;
  }
  ::fchmod(fd, 0600);
  auto sink = std::make_shared<FdSink>(fd);
  impl_->file = std::make_shared<spdlog::logger>("bimsy-file", sink);
  impl_->file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
  impl_->file->flush_on(spdlog::level::warn);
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

// Counts lines, not occurrences, so a line that holds the fragment twice counts once.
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
