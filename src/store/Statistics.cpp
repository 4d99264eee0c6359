#include "store/Statistics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "store/MailSettings.h"
#include "store/PlayerHash.h"
#include "store/Utils.h"

namespace {

// Appends all of data; false with errno set on failure.
bool AppendToFile(const std::filesystem::path& file, const std::string& data) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

}  // namespace

std::filesystem::path Statistics::FilePath() {
  Global::EnsureStarted();
  return Global::fileNameSatistics;
}

void Statistics::AddStatisticsHead(const std::string& s) { sUnflushedStatistics = s + "\n" + sUnflushedStatistics; }

void Statistics::AddStatisticsTail(const std::string& s) { sUnflushedStatistics = sUnflushedStatistics + "\n" + s; }

void Statistics::FlushToLocalFile() {
  const auto file = FilePath();
  if (!AppendToFile(file, sUnflushedStatistics)) {
    // Keeping the buffer means the records go out with the next flush instead of being lost.
    engine::Engine::Get().log().Error("Statistics::FlushToLocalFile() cannot append to " + file.string() + ": " +
                                      std::strerror(errno));
    return;
  }
  sUnflushedStatistics.clear();
}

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
