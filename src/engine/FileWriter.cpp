// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileWriter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/FileUtil.h"

namespace engine {

namespace {

// Carries out file writes one after another on a single thread of its own. WriteFileInBackground
// passes a job to the one writer, which queues it under the mutex and wakes the loop that takes
// jobs from the front, writes them and reports through `done`. The thread starts with the first
// job; where it cannot start, the job runs on the caller's thread. Destruction lets the loop empty
// the queue before joining.
struct Job {
  std::filesystem::path file;
  std::string text;
  unsigned mode = 0600;
  WriteDone done;
};

void Carry(Job& job) {
  std::string error;
  const bool ok = WriteFileAtomically(job.file, job.text, &error, job.mode);
  if (job.done) job.done(ok, error);
}

class Writer {
 public:
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Add(Job job) {
#ifdef __EMSCRIPTEN__
    Carry(job);  // the page's files are written back from its own thread
    return;
#else
    std::unique_lock lock(mutex_);
    if (!Started()) {
      lock.unlock();
      Carry(job);
      return;
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      // The job being written has already left the queue, so a newer state of its file waits
      // behind it. With A and B waiting, a new A leaves B, A.
      if (it->file == job.file) {
        queue_.erase(it);  // not started yet: the newer state replaces it
        break;
      }
    }
    queue_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_all();
#endif
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    // `busy_` counts too: the last job leaves the queue before its write begins.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

 private:
  // Under the lock: the thread is running, started now if need be.
  bool Started() {
    if (thread_.joinable()) return true;
    if (failed_) return false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      failed_ = true;
    }
    return !failed_;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, with nothing left
      Job job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      // Unlocked, so Add does not wait for the disk and `done` may queue another write. `done`
      // must not wait for the queue: `busy_` stays true until it returns.
      lock.unlock();
      Carry(job);
      lock.lock();
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stop_ = false;
  bool failed_ = false;
  std::thread thread_;
};

Writer& TheWriter() {
  static Writer writer;
  return writer;
}

}  // namespace

void WriteFileInBackground(const std::filesystem::path& file, std::string text, unsigned mode, WriteDone done) {
  TheWriter().Add(Job{file, std::move(text), mode, std::move(done)});
}

void WaitForBackgroundWrites() { TheWriter().Wait(); }

}  // namespace engine
