// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillantra/isolation/internal/channel_messages.h"
#include "quillantra/isolation/internal/runner_failure.h"

namespace quillantra {

// One runner process and its channel, seen from the host. Started in a session of its own
// with nothing but its channel (descriptor 3) and /dev/null on 0 to 2, in namespaces of its
// own where the kernel allows (see runner_spawn.h); it dies with the host. While the host waits on
// the channel it samples the runner's resident size and stops the runner the moment it passes the
// memory limit or the deadline passes. The destructor kills the runner at once and has it reaped
// in the background (see runner_reaper.h): no zombie is left behind, and no caller waits for
// the runner's exit.
class RunnerProcess {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    std::string path;
    std::uint64_t memoryLimitBytes = std::uint64_t{1} << 30;
    // The largest frame taken from the runner, whatever its limits: what the answers the
    // host asks for may need.
    std::uint64_t maxInboundBytes = std::uint64_t{64} << 20;
    std::vector<std::string> extraArguments;  // handed to the runner as they stand
    // Start it in new user, PID, network, mount and IPC namespaces where the kernel allows.
    bool namespaces = true;
  };

  [[nodiscard]] static std::expected<std::unique_ptr<RunnerProcess>, RunnerFailure> start(
      const Settings& settings);

  RunnerProcess(const RunnerProcess&) = delete;
  RunnerProcess& operator=(const RunnerProcess&) = delete;
  ~RunnerProcess();

  [[nodiscard]] pid_t pid() const { return pid_; }
  // The runner's report about itself, read from the channel on first use.
  [[nodiscard]] std::expected<channel::Ready, RunnerFailure> ready(Clock::time_point deadline);
  // Sends a message, with `descriptor` alongside when there is one (a shared file).
  [[nodiscard]] std::expected<void, RunnerFailure> send(const channel::Message& message,
                                                        Clock::time_point deadline,
                                                        int descriptor = -1);
  [[nodiscard]] std::expected<channel::Message, RunnerFailure> receive(Clock::time_point deadline);
  // Kills the runner (SIGKILL to its process group) and reaps it, so that its exit status is
  // known; idempotent.
  void stop();
  // Shuts the channel down from any thread: the thread waiting in send or receive finds it
  // broken and stops the runner. The descriptor stays open until the process object goes, so
  // this never reaches another file.
  void interrupt() const;
  // Whether an idle runner can serve a context: its channel has nothing to read and was not
  // hung up (an idle runner says nothing; one that died says EOF), and its process is not
  // ending. A runner killed while it waited may still hold its channel open for a while
  // after its main thread ended (its other threads are still exiting), so the channel alone
  // would hand it out and fail the next run.
  [[nodiscard]] bool idleAndAlive() const;
  // False once the runner failed, was stopped, or its channel broke.
  [[nodiscard]] bool healthy() const { return healthy_; }
  // The runner's own resident memory now: what it allocated, not the pages of files it maps
  // (its libraries, an input shared with it), which the memory limit does not count; 0 once
  // it has ended.
  [[nodiscard]] std::uint64_t residentBytes();
  // The runner's peak resident size, known once it was stopped: its own high-water mark,
  // read before it is killed, or the largest size sampled when it ended by itself (0 when it
  // ended before the host looked: an ended process has no size left to read, and the
  // kernel's figure for a child starts from its host's size).
  [[nodiscard]] std::uint64_t peakResidentBytes() const { return peakResidentBytes_; }
  // Contexts opened in it so far; the pool retires a runner after a number of them.
  int contextsOpened = 0;

 private:
  RunnerProcess(pid_t pid, int channel, int statm, int status, const Settings& settings);
  class ChannelSource;

  enum class Wait { ready, timedOut, overMemory, broken };
  [[nodiscard]] Wait waitFor(short events, Clock::time_point deadline);
  [[nodiscard]] std::expected<void, RunnerFailure> readExactly(char* out, std::size_t size,
                                                               Clock::time_point deadline);
  // Reads what has arrived, at least one byte, waiting for it until the deadline.
  [[nodiscard]] std::expected<std::size_t, RunnerFailure> readSome(char* out, std::size_t size,
                                                                   Clock::time_point deadline);
  [[nodiscard]] RunnerFailure failureOf(Wait wait);
  // Notes the runner's peak and sends SIGKILL to its process group, without waiting.
  void kill();
  [[nodiscard]] RunnerFailure stoppedFailure();
  // The high-water mark of the runner's own memory (its resident size since it started its
  // program; none once it has ended).
  [[nodiscard]] std::uint64_t ownPeakResidentBytes() const;

  pid_t pid_;
  int channel_;
  int statm_;
  int status_;
  std::uint64_t memoryLimitBytes_;
  std::uint64_t maxInboundBytes_;
  bool healthy_ = true;
  bool inNamespaces_ = false;
  bool reaped_ = false;
  int waitStatus_ = 0;
  std::uint64_t peakResidentBytes_ = 0;
  std::optional<channel::Ready> ready_;
};

}  // namespace quillantra
