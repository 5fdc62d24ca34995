// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/runner_reaper.h"

#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillantra {
namespace {

class Reaper {
 public:
  // Never destroyed: a host that ends while a runner is still being collected must not wait
  // for it in its exit handlers.
  static Reaper& shared() {
    static Reaper* const reaper = new Reaper;
    return *reaper;
  }

  void collect(pid_t pid) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(pid);
      if (!started_) {
        std::thread([this] { loop(); }).detach();
        started_ = true;
      }
    }
    wake_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !pending_.empty(); });
      const pid_t pid = pending_.front();
      pending_.pop_front();
      lock.unlock();
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<pid_t> pending_;
  bool started_ = false;
};

}  // namespace

void RunnerReaper::collect(pid_t pid) { Reaper::shared().collect(pid); }

}  // namespace quillantra
