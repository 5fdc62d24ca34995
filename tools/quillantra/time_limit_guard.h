// SPDX-License-Identifier: MIT
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quillantra::tool {

// Ends the process when a run on this thread passes its time limit and the engine has not
// stopped it: a chain of promise jobs that each finish within a few milliseconds is beyond
// the engine's own watch, which starts counting afresh with every job. The guard counts what
// the engine counts, the CPU time of the thread that runs the plugin, from the guard's
// start; once that passes the limit by more than the engine's own stop could take, it
// writes `standardOutput` and `standardError` (the failed run's report) and exits with
// status 1. Made on the thread that runs the plugin, and dropped as soon as the run returns.
class TimeLimitGuard {
 public:
  TimeLimitGuard(double limitSeconds, std::string standardOutput, std::string standardError);
  TimeLimitGuard(const TimeLimitGuard&) = delete;
  TimeLimitGuard& operator=(const TimeLimitGuard&) = delete;
  ~TimeLimitGuard();

 private:
  void watch(clockid_t clock, double deadlineSeconds);

  const std::string standardOutput_, standardError_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace quillantra::tool
