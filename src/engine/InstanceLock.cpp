// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/FileUtil.h"

namespace engine {

InstanceLock::InstanceLock(const std::filesystem::path& dataDir) {
  // The lock is the first thing made in the data folder, so it makes the
  // folder the user's alone.
  SetDataFolder(dataDir);
  MakeFolder(dataDir);
  const auto file = dataDir / kFileName;
  // Close-on-exec (OpenFile adds it): a browser or mail program the app starts must not keep the lock.
  const int fd = OpenFile(file, O_RDWR | O_CREAT, 0600, &error_);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    heldElsewhere_ = errno == EWOULDBLOCK;
    error_ = heldElsewhere_ ? "another copy is already running on the data folder " + dataDir.string()
                            : "cannot lock " + file.string() + ": " + std::strerror(errno);
    ::close(fd);
    return;
  }
  fd_ = fd;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
