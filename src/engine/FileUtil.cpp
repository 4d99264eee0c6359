// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view data, std::string* error, unsigned mode) {
  // The cause is taken before close/unlink can overwrite errno.
  int cause = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(cause ? cause : errno);
    return false;
  };
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const std::string tmp = file.string() + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return fail("cannot create " + tmp);
  // A temporary file left by a crash keeps its old mode; the umask may loosen none.
  ::fchmod(fd, static_cast<mode_t>(mode));
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      cause = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail("cannot write " + tmp);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    cause = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail("cannot flush " + tmp);
  }
  if (::close(fd) != 0) {
    cause = errno;
    ::unlink(tmp.c_str());
    return fail("cannot finish " + tmp);
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    cause = errno;
    ::unlink(tmp.c_str());
    return fail("cannot replace " + file.string());
  }
  // Make the rename itself durable.
  const std::string dir = file.has_parent_path() ? file.parent_path().string() : ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
#ifdef __EMSCRIPTEN__
  web::SyncData();  // the page's files live in memory until written back to IndexedDB
#endif
  return true;
}

}  // namespace engine
