// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

// Reads, writes and sets aside whole files through folder descriptors rather than full paths, so a
// name is looked up in the folder that was actually opened. OpenDir is the common entry: it
// compares the normalised path with the data folder and, below it, walks down one checked step at
// a time. The file operations then work relative to the descriptor it returns. The data folder is
// shared state behind a mutex, and until it is set no path gets the step-by-step treatment.
std::mutex g_rootMutex;
fs::path g_root;

// Makes paths comparable step by step: an empty path becomes the current folder and a trailing
// separator is dropped, so /a/b/ equals /a/b. The work is on the text alone, so links are not
// resolved.
fs::path Normal(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p.empty() ? fs::path(".") : p, ec);
  if (ec) abs = p;
  abs = abs.lexically_normal();
  if (!abs.has_filename() && abs.has_parent_path() && abs != abs.root_path()) abs = abs.parent_path();
  return abs;
}

fs::path Root() {
  std::lock_guard lock(g_rootMutex);
  return g_root;
}

// The steps from `root` down to `dir`, when `dir` lies strictly below it.
bool StepsBelow(const fs::path& dir, const fs::path& root, std::vector<std::string>& steps) {
  if (root.empty()) return false;
  auto d = dir.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++d) {
    if (r->empty()) continue;
    // Whole names are compared, so /data2 is not taken to lie below /data.
    if (d == dir.end() || *d != *r) return false;
  }
  for (; d != dir.end(); ++d) {
    if (!d->empty()) steps.push_back(d->string());
  }
  // The root itself gives no steps and so counts as not below; for root /d, the folder /d/x/y
  // gives x and y.
  return !steps.empty();
}

std::string Cause(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Sole owner of a descriptor, closing it on every way out of a scope. Copying is barred because
// two owners would close the same number twice, and the second close could hit a descriptor opened
// since.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
  int release() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

// Opens the folder `dir`: below the data folder one step at a time, never
// through a link, each missing step made 0700 when `create`.
int OpenDir(const fs::path& dir, bool create, std::string* error) {
  const fs::path abs = Normal(dir);
  const fs::path root = Root();
  std::vector<std::string> steps;
  const bool below = StepsBelow(abs, root, steps);
  // Outside the data folder the whole path is opened in one go, links included.
  const fs::path start = below ? root : abs;
  if (create && !below) {
    std::error_code ec;
    fs::create_directories(start, ec);
  }
  Fd fd(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (error) *error = Cause("cannot open the folder " + start.string(), errno);
    return -1;
  }
  fs::path at = start;
  for (const auto& step : steps) {
    at /= step;
    // An existing entry is fine here; the openat below finds out whether it is a real folder.
    if (create && ::mkdirat(fd.get(), step.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = Cause("cannot make the folder " + at.string(), errno);
      return -1;
    }
    // Resolved from the descriptor held, so renaming or replacing a folder already passed cannot
    // redirect the walk.
    const int next = ::openat(fd.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // Saved first, since building the message may change errno.
      const int err = errno;
      if (error) {
        *error = err == ELOOP || err == ENOTDIR ? at.string() + " is a link or not a folder; not followed"
                                                : Cause("cannot open the folder " + at.string(), err);
      }
      return -1;
    }
    ::close(fd.release());
    fd.reset(next);
  }
  return fd.release();
}

std::string LinkRefused(const fs::path& file, int err) {
  // ELOOP is how open reports a link at the last name under O_NOFOLLOW.
  return err == ELOOP ? file.string() + " is a link; not followed" : Cause("cannot open " + file.string(), err);
}

std::string NameOf(const fs::path& file) { return file.filename().string(); }

void SyncDir(int dfd) {
  ::fsync(dfd);
#ifdef __EMSCRIPTEN__
  web::SyncData();  // the page's files live in memory until written back to IndexedDB
#endif
}

// Takes over `fd` and closes it on every return. Only regular files are read, so a pipe or device
// gives nullopt.
std::optional<std::string> ReadFrom(int fd, uintmax_t maxBytes) {
  Fd f(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const uintmax_t size = static_cast<uintmax_t>(st.st_size);
  // A file of 100 bytes with a limit of 30 is read from offset 70.
  if (size > maxBytes && ::lseek(fd, static_cast<off_t>(size - maxBytes), SEEK_SET) < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  while (out.size() < maxBytes) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  // Reads come in blocks of up to 64 KiB, so a file that grew after fstat can overshoot the limit;
  // the surplus is cut from the front to keep the latest bytes.
  if (out.size() > maxBytes) out.erase(0, out.size() - maxBytes);
  return out;
}

// Removes whatever `name` is (a file, a link, a folder and all in it).
void RemoveEntry(int dfd, const fs::path& dir, const std::string& name) {
  // Without flags this removes a file or the link itself but fails on a folder; an empty folder
  // goes with the next call, a full one with remove_all.
  if (::unlinkat(dfd, name.c_str(), 0) == 0 || errno == ENOENT) return;
  if (::unlinkat(dfd, name.c_str(), AT_REMOVEDIR) == 0) return;
  std::error_code ec;
  fs::remove_all(dir / name, ec);  // never follows the links inside
}

// Shifts NAME.corrupt to NAME.corrupt.1 and so on, dropping the oldest.
void ShiftCopies(int dfd, const fs::path& dir, const std::string& name) {
  auto copy = [&](int i) {
    std::string c = name;
    c += ".corrupt";
    if (i > 0) {
      c += '.';
      c += std::to_string(i);
    }
    return c;
  };
  RemoveEntry(dfd, dir, copy(kCorruptCopies - 1));
  // Runs from the oldest down, or each rename would overwrite a copy not yet moved. With five
  // copies, .corrupt.4 is removed, .corrupt.3 becomes .corrupt.4, and at last .corrupt becomes
  // .corrupt.1. Renames of copies that do not exist fail harmlessly.
  for (int i = kCorruptCopies - 2; i >= 0; --i) ::renameat(dfd, copy(i).c_str(), dfd, copy(i + 1).c_str());
}

}  // namespace

void SetDataFolder(const fs::path& dir) {
  std::lock_guard lock(g_rootMutex);
  // Stored in the same normal form that OpenDir gives its paths, as StepsBelow compares them name
  // by name.
  g_root = dir.empty() ? fs::path() : Normal(dir);
}

int OpenFile(const fs::path& file, int flags, unsigned mode, std::string* error) {
  // Missing folders are made only when the file itself may be created; a plain read leaves the
  // disk as it was.
  Fd dfd(OpenDir(file.parent_path(), (flags & O_CREAT) != 0, error));
  if (dfd.get() < 0) return -1;
  const int fd = ::openat(dfd.get(), NameOf(file).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0 && error) *error = LinkRefused(file, errno);
  return fd;
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
  const int fd = OpenFile(file, O_RDONLY, 0);
  if (fd < 0) return std::nullopt;
  return ReadFrom(fd, std::numeric_limits<uintmax_t>::max());
}

std::optional<std::string> ReadFileTail(const fs::path& file, uintmax_t maxBytes) {
  const int fd = OpenFile(file, O_RDONLY, 0);
  if (fd < 0) return std::nullopt;
  return ReadFrom(fd, maxBytes);
}

bool WriteFileAtomically(const fs::path& file, std::string_view data, std::string* error, unsigned mode) {
  auto fail = [&](const std::string& what, int err) {
    if (error) *error = Cause(what, err);
    return false;
  };
  const fs::path dir = file.parent_path();
  Fd dfd(OpenDir(dir, true, error));
  if (dfd.get() < 0) return false;
  const std::string name = NameOf(file);
  const std::string tmp = name + ".tmp";
  const std::string tmpPath = (dir / tmp).string();
  // A new file of our own: a temporary left by a crash, or a link planted in
  // its place, is removed (the link itself, never what it points to).
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // O_EXCL makes this fail if anything already has the temporary name, so existing content is
  // never written into.
  int fd = ::openat(dfd.get(), tmp.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0 && errno == EEXIST) {
    ::unlinkat(dfd.get(), tmp.c_str(), 0);  // a folder in the way stays, and the write fails
    fd = ::openat(dfd.get(), tmp.c_str(), flags, static_cast<mode_t>(mode));
  }
  if (fd < 0) return fail("cannot create " + tmpPath, errno);
  Fd out(fd);
  // The umask may loosen none of it.
  ::fchmod(fd, static_cast<mode_t>(mode));
  const char* p = data.data();
  size_t left = data.size();
  auto drop = [&](const std::string& what) {
    // Taken before unlinkat, which could replace the cause to be reported.
    const int err = errno;
    ::unlinkat(dfd.get(), tmp.c_str(), 0);
    return fail(what, err);
  };
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return drop("cannot write " + tmpPath);
    }
    // A write may take only part of the data; the loop goes on with the rest.
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0) return drop("cannot flush " + tmpPath);
  // Released first so that the destructor does not close it again; a late write error can still
  // show up here and stops the replacement.
  if (::close(out.release()) != 0) return drop("cannot finish " + tmpPath);
  // A rename replaces a link at the target's name rather than writing through it.
  if (::renameat(dfd.get(), tmp.c_str(), dfd.get(), name.c_str()) != 0) return drop("cannot replace " + file.string());
  SyncDir(dfd.get());  // makes the rename itself durable
  return true;
}

bool AppendToFile(const fs::path& file, std::string_view data, std::string* error) {
  // O_APPEND puts each write at the file's end as it is at that moment. Unlike the atomic write, a
  // failure partway leaves the bytes already added.
  const int fd = OpenFile(file, O_WRONLY | O_APPEND | O_CREAT, 0600, error);
  if (fd < 0) return false;
  Fd out(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = file.string() + " is not a file";
    return false;
  }
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = Cause("cannot write " + file.string(), errno);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(out.release()) != 0) {
    if (error) *error = Cause("cannot finish " + file.string(), errno);
    return false;
  }
#ifdef __EMSCRIPTEN__
  web::SyncData();
#endif
  return true;
}

bool MakeFolder(const fs::path& dir, std::string* error) {
  const fs::path abs = Normal(dir);
  std::vector<std::string> steps;
  // Below the data folder OpenDir makes the steps and refuses links; elsewhere each part is made
  // by path, and links on the way are followed.
  if (StepsBelow(abs, Root(), steps)) {
    const int fd = OpenDir(abs, true, error);
    if (fd < 0) return false;
    ::close(fd);
  } else {
    fs::path at;
    for (const auto& part : abs) {
      at /= part;
      // The root cannot be made, and an empty part names nothing new.
      if (part.empty() || at == abs.root_path()) continue;
      if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = Cause("cannot make the folder " + at.string(), errno);
        return false;
      }
    }
  }
  struct stat st {};
  // EEXIST above is also the answer when a plain file has the name, so the result is checked.
  if (::stat(abs.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = abs.string() + " is not a folder";
    return false;
  }
  // The data folder and those in it, made by an older version or by hand, are tightened.
  const bool ours = !steps.empty() || abs == Root();
  // Keeps the owner's bits and drops the rest, so 0755 becomes 0700. Folders owned by another user
  // are left alone.
  if (ours && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(abs.c_str(), st.st_mode & 0700);
  return true;
}

std::string SetAside(const fs::path& file, std::string* error) {
  const fs::path dir = file.parent_path();
  Fd dfd(OpenDir(dir, false, error));
  if (dfd.get() < 0) return "";
  const std::string name = NameOf(file);
  // Frees the .corrupt name, which the rename below would otherwise overwrite.
  ShiftCopies(dfd.get(), dir, name);
  const std::string aside = name + ".corrupt";
  if (::renameat(dfd.get(), name.c_str(), dfd.get(), aside.c_str()) != 0) {
    if (error) *error = Cause("cannot set " + file.string() + " aside", errno);
    return "";
  }
  SyncDir(dfd.get());
  return (dir / aside).string();
}

std::string KeepCorruptCopy(const fs::path& file, std::string_view text, std::string* error) {
  const fs::path dir = file.parent_path();
  {
    // The scope closes this descriptor before WriteFileAtomically opens the folder for itself.
    Fd dfd(OpenDir(dir, false, error));
    if (dfd.get() < 0) return "";
    ShiftCopies(dfd.get(), dir, NameOf(file));
  }
  fs::path copy = file;
  copy += ".corrupt";
  // Written through its own temporary file, so the newest copy is either complete or absent.
  return WriteFileAtomically(copy, text, error) ? copy.string() : "";
}

}  // namespace engine
