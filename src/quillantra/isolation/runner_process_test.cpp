// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/runner_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "quillantra/isolation/internal/runner_location.h"

namespace quillantra {
namespace {

using ::testing::ElementsAre;

RunnerProcess::Settings runnerSettings(std::vector<std::string> extraArguments = {}) {
  RunnerProcess::Settings settings;
  settings.path = findRunner(std::nullopt).value();
  settings.extraArguments = std::move(extraArguments);
  return settings;
}

// The test build of the runner, which knows the probes.
RunnerProcess::Settings probeSettings(std::vector<std::string> probe) {
  RunnerProcess::Settings settings = runnerSettings(std::move(probe));
  settings.path = QUILLANTRA_PROBE_RUNNER;
  return settings;
}

auto soon() { return RunnerProcess::Clock::now() + std::chrono::seconds(20); }

// Whether this kernel lets this user make the namespaces a runner starts in (a child asks,
// being of one thread).
// Asked the way the host starts its runner: a child cloned straight into the new namespaces.
// (An unshare after fork would be refused wherever the test process has threads of its own, as
// under the thread sanitizer, though the host could still clone its runner.)
bool kernelAllowsNamespaces() {
  const long child = syscall(
      SYS_clone, CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWIPC | SIGCHLD,
      nullptr, nullptr, nullptr, nullptr);
  if (child == 0) _exit(0);
  if (child < 0) return false;
  int status = 0;
  waitpid(static_cast<pid_t>(child), &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A listening socket on the loopback, for the probe to try to reach.
class Listener {
 public:
  Listener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 4) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { close(fd_); }
  [[nodiscard]] int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// A System V shared memory segment of the host's, removed with the test.
class SharedSegment {
 public:
  SharedSegment() {
    for (key_ = 0x5157'0000 + getpid() % 0xFFFF; id_ < 0; ++key_) {
      id_ = shmget(key_, 4096, IPC_CREAT | IPC_EXCL | 0666);
      if (id_ < 0 && errno != EEXIST) break;
    }
    --key_;
  }
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  ~SharedSegment() {
    if (id_ >= 0) shmctl(id_, IPC_RMID, nullptr);
  }
  [[nodiscard]] key_t key() const { return id_ >= 0 ? key_ : 0; }

 private:
  key_t key_ = 0;
  int id_ = -1;
};

TEST(RunnerProcess, StartsWithOnlyItsChannelInASessionOfItsOwnTiedToTheHost) {
  auto runner = RunnerProcess::start(runnerSettings()).value();
  const auto report = runner->ready(soon());
  ASSERT_TRUE(report) << report.error().describe();
  EXPECT_THAT(report->openDescriptors, ElementsAre(0, 1, 2, 3))
      << "/dev/null on 0 to 2, the channel on 3, nothing inherited";
  EXPECT_TRUE(report->ownSession);
  EXPECT_TRUE(report->noNewPrivileges);
  EXPECT_EQ(report->parentDeathSignal, SIGKILL);
}

// A plugin that took over the engine tries to act on another process of the same user
// (signals, priority, affinity, policy), to cut the runner's tie to the host, to run in real
// time, to learn about a file by its path, and to still be root; in its namespaces it also
// tries, before its filter is in place, to name a host process, reach a port the host
// listens on, open the host's shared memory and see /etc, /home or its old root. The probe
// runner tries each once it is closed off, and reports only if every one failed.
TEST(RunnerProcess, AttacksFromInsideTheRunnerAllFail) {
  const pid_t victim = fork();
  if (victim == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(victim, 0);
  const Listener listener;
  const SharedSegment segment;
  ASSERT_GT(listener.port(), 0);
  auto runner =
      RunnerProcess::start(probeSettings({"--probe-attacks-on", std::to_string(victim),
                                          "--probe-host-port", std::to_string(listener.port()),
                                          "--probe-host-ipc-key", std::to_string(segment.key())}))
          .value();
  const auto report = runner->ready(soon());
  kill(victim, SIGKILL);
  waitpid(victim, nullptr, 0);
  ASSERT_TRUE(report) << report.error().describe()
                      << " (exit status 100 + n: attack n worked, see tools/runner/main.cpp)";
  EXPECT_TRUE(report->layers.systemCallFilter);
  EXPECT_TRUE(report->layers.unprivilegedUser);
  if (kernelAllowsNamespaces()) {
    EXPECT_TRUE(report->layers.mountNamespace) << "the stat of /etc/shadow was not tried";
  }
}

// Every namespace is in force wherever the kernel allows them; a host that asks for none
// gets a runner that still works behind its filter and says which layers are missing.
TEST(RunnerProcess, ReportsTheLayersInForce) {
  const bool landlock =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
  const bool namespaces = kernelAllowsNamespaces();
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "namespaces asked for" : "no namespaces");
    auto settings = runnerSettings();
    settings.namespaces = asked;
    auto runner = RunnerProcess::start(settings).value();
    const auto report = runner->ready(soon());
    ASSERT_TRUE(report) << report.error().describe();
    IsolationLayers expected;
    expected.systemCallFilter = expected.unprivilegedUser = true;
    expected.landlock = landlock;
    expected.userNamespace = expected.pidNamespace = expected.networkNamespace =
        expected.mountNamespace = expected.ipcNamespace = asked && namespaces;
    EXPECT_EQ(report->layers, expected) << ::testing::PrintToString(report->layers.missing());
  }
}

TEST(RunnerProcess, FilterKillsARunnerThatOpensAFile) {
  auto runner = RunnerProcess::start(probeSettings({"--probe-open-after-filter"})).value();
  const auto report = runner->ready(soon());
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(),
            (RunnerFailure{RunnerFailure::Kind::stopped, "killed by signal SIGSYS (31)"}));
}

TEST(RunnerProcess, TheHostsOwnSizeDoesNotCountAsTheRunners) {
  // The host holds more than the runner's limit when it starts the runner.
  constexpr std::size_t kLimit = std::size_t{384} << 20;
  std::vector<char> held(kLimit + (std::size_t{64} << 20));
  for (std::size_t i = 0; i < held.size(); i += 4096) held[i] = 1;

  // A runner that waits: looked at while it surely lives, its size is its own, far below the
  // limit, and far below the host's (a size taken from the host would have stopped it first).
  auto settings = runnerSettings();
  settings.memoryLimitBytes = kLimit;
  auto waiting = RunnerProcess::start(settings).value();
  const auto ready = waiting->ready(soon());
  ASSERT_TRUE(ready) << ready.error().describe();
  const std::uint64_t resident = waiting->residentBytes();
  EXPECT_GT(resident, 0u);
  EXPECT_LT(resident, kLimit * 9 / 10);
  waiting->stop();
  EXPECT_LT(waiting->peakResidentBytes(), kLimit * 9 / 10);

  // A runner that ends by itself soon after it started: a crash, not a memory limit. Its size
  // is known only from what the host saw while it lived, which on a loaded machine may be
  // nothing at all (an ended process has no size left to read), so only the bound is certain.
  settings = probeSettings({"--probe-open-after-filter"});
  settings.memoryLimitBytes = kLimit;
  auto crashing = RunnerProcess::start(settings).value();
  const auto report = crashing->ready(soon());
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(),
            (RunnerFailure{RunnerFailure::Kind::stopped, "killed by signal SIGSYS (31)"}));
  EXPECT_LT(crashing->peakResidentBytes(), kLimit * 9 / 10);
  EXPECT_EQ(held[4096], 1);
}

// A runner starts small however large its host is: a runner killed from outside soon after it
// started is a stopped runner, not one that ran out of memory, even in a host far larger than
// the runner's limit. (The kernel reports a started program's peak from its host's size.)
TEST(RunnerProcess, PeakAndFailureAreTheRunnersOwnNotTheHosts) {
  // A limit that even a runner built with the thread sanitizer (about 120 MB once up) stays
  // well below.
  std::vector<char> ballast(std::size_t{384} << 20, 1);  // touched, so resident
  auto settings = runnerSettings();
  settings.memoryLimitBytes = std::uint64_t{256} << 20;
  auto runner = RunnerProcess::start(settings).value();
  ASSERT_TRUE(runner->ready(soon()));
  kill(runner->pid(), SIGKILL);
  const auto answer = runner->receive(soon());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            (RunnerFailure{RunnerFailure::Kind::stopped, "killed by signal SIGKILL (9)"}));
  EXPECT_LT(runner->peakResidentBytes(), ballast.size() / 2) << "a fresh runner is far smaller";
  EXPECT_EQ(ballast[ballast.size() / 2], 1);
}

// The descriptors this process holds now.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

// A process that is gone from this host's sight: ended and reaped by someone, so that it is no
// longer a child here. Asked through a descriptor of that very process, so that a reused
// process number cannot answer for it, and without reaping it.
bool reapedElsewhere(int pidfd) {
#ifndef P_PIDFD
  constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif
  siginfo_t info{};
  return waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) < 0 &&
         errno == ECHILD;
}

// A runner the host lets go is killed, though no one waits for its exit, and then reaped in the
// background: no process, zombie or descriptor outlives it. Both while it is still starting and
// once it has reported.
TEST(RunnerProcess, ALetGoRunnerIsKilledAndReapedWithoutAWait) {
  for (const bool reported : {false, true}) {
    SCOPED_TRACE(reported ? "after its report" : "while it starts");
    const std::size_t descriptors = openDescriptors();
    auto runner = RunnerProcess::start(runnerSettings()).value();
    if (reported) {
      ASSERT_TRUE(runner->ready(soon()));
    }
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, runner->pid(), 0));
    ASSERT_GE(pidfd, 0) << std::strerror(errno);
    runner.reset();
    const auto deadline = soon();
    while (!reapedElsewhere(pidfd) && RunnerProcess::Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(reapedElsewhere(pidfd)) << "still running, or left a zombie";
    close(pidfd);
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

}  // namespace
}  // namespace quillantra
