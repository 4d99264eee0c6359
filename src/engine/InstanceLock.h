// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <string>

namespace engine {

// One app per data folder: an exclusive lock on a file in it, held while the
// object lives. The system drops the lock with the process however it ends,
// so a killed app leaves nothing that blocks the next start.
class InstanceLock {
 public:
  static constexpr const char* kFileName = "bimsy-toddlers.lock";

  // Creates the folder when needed and tries to take the lock at once.
  explicit InstanceLock(const std::filesystem::path& dataDir);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Another process holds the lock (as opposed to the file not being usable).
  bool HeldElsewhere() const { return heldElsewhere_; }
  // Why the lock is not held ("" when it is).
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
  std::string error_;
};

}  // namespace engine
