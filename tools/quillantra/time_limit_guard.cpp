// SPDX-License-Identifier: MIT
#include "time_limit_guard.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace quillantra::tool {
namespace {

// How far past the limit the engine's own stop may run before the guard steps in: its watch
// looks every 10 ms of the script's time, and a stopped run still converts what it left.
double graceSeconds(double limitSeconds) { return std::max(0.25, 0.1 * limitSeconds); }

void writeAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

double secondsOn(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

TimeLimitGuard::TimeLimitGuard(double limitSeconds, std::string standardOutput,
                               std::string standardError)
    : standardOutput_(std::move(standardOutput)), standardError_(std::move(standardError)) {
  clockid_t clock{};
  if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
  const double deadline = secondsOn(clock) + limitSeconds + graceSeconds(limitSeconds);
  watcher_ = std::thread([this, clock, deadline] { watch(clock, deadline); });
}

TimeLimitGuard::~TimeLimitGuard() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  stopped_.notify_one();
  if (watcher_.joinable()) watcher_.join();
}

void TimeLimitGuard::watch(clockid_t clock, double deadlineSeconds) {
  std::unique_lock lock(mutex_);
  while (!done_) {
    // The watched thread's CPU time grows no faster than the wall clock: waiting for what is
    // left of it never overshoots, and each wait is capped so that a run that stops is let go
    // of at once anyway.
    const double left = deadlineSeconds - secondsOn(clock);
    if (left <= 0) {
      // The run's thread is inside the engine and cannot be unwound: only the process ends.
      writeAll(STDOUT_FILENO, standardOutput_);
      writeAll(STDERR_FILENO, standardError_);
      ::_exit(1);
    }
    stopped_.wait_for(lock, std::chrono::duration<double>(std::min(left, 0.25)),
                      [this] { return done_; });
  }
}

}  // namespace quillantra::tool
