// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/runner_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>

#include "quillantra/base/internal/try.h"
#include "quillantra/isolation/internal/channel_frame.h"
#include "quillantra/isolation/internal/outgoing_frame.h"
#include "quillantra/isolation/internal/runner_reaper.h"
#include "quillantra/isolation/internal/runner_spawn.h"

namespace quillantra {
namespace {

// The send buffer asked for on each end of a channel.
constexpr int kChannelBufferBytes = 4 << 20;

// How often the host looks at a busy runner's resident size.
constexpr auto kSampleInterval = std::chrono::milliseconds(2);

// A runner dies when the thread that started it ends (that is how the kernel's parent-death
// signal works), so every runner is started from one thread that lives as long as the
// process, never from a host thread that may come and go.
class Launcher {
 public:
  static Launcher& shared() {
    static Launcher launcher;
    return launcher;
  }

  template <typename F>
  auto run(F&& work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::forward<F>(work));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back([&task] { task(); });
    }
    wake_.notify_one();
    return result.get();
  }

 private:
  Launcher() : thread_([this] { loop(); }) {}
  ~Launcher() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

std::string statusText(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = sigabbrev_np(WTERMSIG(status));
    return std::string("killed by signal ") + (name ? std::string("SIG") + name : "") + " (" +
           std::to_string(WTERMSIG(status)) + ")";
  }
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

}  // namespace

std::expected<std::unique_ptr<RunnerProcess>, RunnerFailure> RunnerProcess::start(
    const Settings& settings) {
  if (access(settings.path.c_str(), X_OK) != 0) {
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::cannotStart,
                                         settings.path + ": " + std::strerror(errno)});
  }
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::cannotStart,
                                         std::string("socketpair: ") + std::strerror(errno)});
  }
  // A large input crosses in as few exchanges between the two processes as the system
  // allows: with the default send buffer of a few hundred kilobytes, a loaded machine's
  // wake-up latency, paid once per buffer, dominates. (Capped at the system's maximum.)
  for (int end : sockets) {
    const int size = kChannelBufferBytes;
    setsockopt(end, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  }
  std::vector<std::string> arguments{settings.path, "--parent", std::to_string(getpid()),
                                     "--memory-limit-bytes",
                                     std::to_string(settings.memoryLimitBytes)};
  arguments.insert(arguments.end(), settings.extraArguments.begin(), settings.extraArguments.end());
  const RunnerSpawn spawned = Launcher::shared().run(
      [&] { return spawnRunner(arguments, sockets[1], settings.namespaces); });
  close(sockets[1]);
  if (spawned.error != 0) {
    close(sockets[0]);
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::cannotStart,
                                         settings.path + ": " + std::strerror(spawned.error)});
  }
  fcntl(sockets[0], F_SETFL, fcntl(sockets[0], F_GETFL) | O_NONBLOCK);
  const std::string proc = "/proc/" + std::to_string(spawned.pid);
  const int statm = open((proc + "/statm").c_str(), O_RDONLY | O_CLOEXEC);
  const int status = open((proc + "/status").c_str(), O_RDONLY | O_CLOEXEC);
  auto runner = std::unique_ptr<RunnerProcess>(
      new RunnerProcess(spawned.pid, sockets[0], statm, status, settings));
  runner->inNamespaces_ = spawned.inNamespaces;
  return runner;
}

RunnerProcess::RunnerProcess(pid_t pid, int channel, int statm, int status,
                             const Settings& settings)
    : pid_(pid),
      channel_(channel),
      statm_(statm),
      status_(status),
      memoryLimitBytes_(settings.memoryLimitBytes),
      maxInboundBytes_(settings.maxInboundBytes) {}

RunnerProcess::~RunnerProcess() {
  // Killed here and now, as stop() does, but collected off the caller's path: the caller has
  // its answer, and the kernel's teardown of the runner's memory is no part of it.
  if (!reaped_) {
    kill();
    RunnerReaper::collect(pid_);
  }
  if (channel_ >= 0) close(channel_);
  if (statm_ >= 0) close(statm_);
  if (status_ >= 0) close(status_);
}

void RunnerProcess::kill() {
  healthy_ = false;
  // The kernel's own figure for the child (ru_maxrss) is no use here: a spawned program
  // starts with its parent's high-water mark, so a large host would make every runner look
  // as if it had reached its limit.
  peakResidentBytes_ = std::max(peakResidentBytes_, ownPeakResidentBytes());
  // The runner leads its own process group; nothing it might have left behind survives.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

void RunnerProcess::stop() {
  healthy_ = false;
  if (reaped_) return;
  kill();
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  waitStatus_ = status;
  reaped_ = true;
}

namespace {

// The text of a /proc status file read through `fd`; empty when it cannot be read.
std::string_view readStatus(int fd, char (&buffer)[4096]) {
  if (fd < 0) return {};
  const ssize_t size = pread(fd, buffer, sizeof buffer, 0);
  return size > 0 ? std::string_view(buffer, static_cast<std::size_t>(size)) : std::string_view{};
}

// The value after "<key>:" in a status text, its leading blanks skipped.
std::string_view statusField(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
      std::string_view value = line.substr(key.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      return value;
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

std::uint64_t RunnerProcess::ownPeakResidentBytes() const {
  char buffer[4096];
  const std::string_view value = statusField(readStatus(status_, buffer), "VmHWM");
  std::uint64_t kilobytes = 0;
  std::from_chars(value.data(), value.data() + value.size(), kilobytes);
  return kilobytes * 1024;
}

bool RunnerProcess::idleAndAlive() const {
  if (channel_ < 0 || reaped_) return false;
  pollfd entry{channel_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&entry, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready != 0) return false;
  // "State:" is the main thread's: a zombie (Z), or dead (X), once it has ended, though
  // other threads may still be exiting and holding the channel.
  char buffer[4096];
  const std::string_view state = statusField(readStatus(status_, buffer), "State");
  return !state.empty() && state.front() != 'Z' && state.front() != 'X';
}

void RunnerProcess::interrupt() const {
  if (channel_ >= 0) shutdown(channel_, SHUT_RDWR);
}

std::uint64_t RunnerProcess::residentBytes() {
  if (statm_ < 0) return 0;
  char buffer[128];
  const ssize_t size = pread(statm_, buffer, sizeof buffer - 1, 0);
  if (size <= 0) return 0;
  buffer[size] = '\0';
  unsigned long long total = 0, resident = 0, shared = 0;
  if (std::sscanf(buffer, "%llu %llu %llu", &total, &resident, &shared) != 3) return 0;
  static const long pageSize = sysconf(_SC_PAGESIZE);
  // "shared" counts the pages of mapped files, memory files included.
  const std::uint64_t bytes =
      (resident - std::min(shared, resident)) * static_cast<std::uint64_t>(pageSize);
  peakResidentBytes_ = std::max(peakResidentBytes_, bytes);
  return bytes;
}

RunnerProcess::Wait RunnerProcess::waitFor(short events, Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return Wait::timedOut;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The first wait is short and without sampling: most answers come at once.
    const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
        1, std::min(left, std::chrono::milliseconds(kSampleInterval)).count()));
    pollfd entry{channel_, events, 0};
    const int ready = poll(&entry, 1, timeout);
    if (ready < 0 && errno != EINTR) return Wait::broken;
    if (ready > 0) return (entry.revents & events) ? Wait::ready : Wait::broken;
    if (residentBytes() > memoryLimitBytes_) return Wait::overMemory;
  }
}

RunnerFailure RunnerProcess::stoppedFailure() {
  stop();
  // A runner that died near its limit ran out of memory (an allocation the engine could not
  // make ends it with a signal); anything else is a crash.
  if (peakResidentBytes_ >= memoryLimitBytes_ * 9 / 10) {
    return RunnerFailure{RunnerFailure::Kind::memoryLimit, statusText(waitStatus_)};
  }
  return RunnerFailure{RunnerFailure::Kind::stopped, statusText(waitStatus_)};
}

RunnerFailure RunnerProcess::failureOf(Wait wait) {
  switch (wait) {
    case Wait::timedOut:
      stop();
      return RunnerFailure{RunnerFailure::Kind::timeLimit, {}};
    case Wait::overMemory:
      stop();
      return RunnerFailure{RunnerFailure::Kind::memoryLimit, {}};
    default:
      return stoppedFailure();
  }
}

std::expected<std::size_t, RunnerFailure> RunnerProcess::readSome(char* out, std::size_t size,
                                                                  Clock::time_point deadline) {
  for (;;) {
    const ssize_t got = read(channel_, out, size);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got == 0) return std::unexpected(stoppedFailure());
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(stoppedFailure());
    if (const Wait wait = waitFor(POLLIN, deadline); wait != Wait::ready) {
      if (wait == Wait::broken) continue;  // the read says whether the peer is gone
      return std::unexpected(failureOf(wait));
    }
  }
}

std::expected<void, RunnerFailure> RunnerProcess::readExactly(char* out, std::size_t size,
                                                              Clock::time_point deadline) {
  for (std::size_t done = 0; done < size;) {
    done += QUILLANTRA_TRY(readSome(out + done, size - done, deadline));
  }
  return {};
}

// The channel as the source of one payload: the decoder takes texts straight into their
// strings as their bytes arrive, so what the host holds grows with what the runner has
// actually sent, never with what a frame's header claims. A wait that fails (a limit, the
// runner gone) ends the source and is kept for the receiver.
class RunnerProcess::ChannelSource : public PayloadSource {
 public:
  ChannelSource(RunnerProcess& runner, Clock::time_point deadline)
      : runner_(runner), deadline_(deadline) {}
  std::size_t readSome(char* out, std::size_t size) override {
    if (failure) return 0;
    auto got = runner_.readSome(out, size, deadline_);
    if (got) return *got;
    failure = std::move(got).error();
    return 0;
  }
  std::optional<RunnerFailure> failure;

 private:
  RunnerProcess& runner_;
  Clock::time_point deadline_;
};

std::expected<channel::Message, RunnerFailure> RunnerProcess::receive(Clock::time_point deadline) {
  if (!healthy_)
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::stopped, "stopped earlier"});
  char headerBytes[FrameHeader::kSize];
  QUILLANTRA_TRY(readExactly(headerBytes, sizeof headerBytes, deadline));
  const auto header =
      FrameHeader::decode(std::string_view(headerBytes, sizeof headerBytes), maxInboundBytes_);
  if (!header) {
    stop();
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::malformed, header.error().message});
  }
  ChannelSource source(*this, deadline);
  PayloadReader in(source, header->length);
  auto message = channel::decode(header->kind, in);
  if (source.failure) return std::unexpected(std::move(*source.failure));
  if (!message) {
    stop();
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::malformed, message.error().message});
  }
  return std::move(*message);
}

std::expected<channel::Ready, RunnerFailure> RunnerProcess::ready(Clock::time_point deadline) {
  if (ready_) return *ready_;
  auto message = receive(deadline);
  if (!message) return std::unexpected(std::move(message).error());
  const auto* ready = std::get_if<channel::Ready>(&*message);
  if (!ready) {
    stop();
    return std::unexpected(
        RunnerFailure{RunnerFailure::Kind::malformed, "a message before its report"});
  }
  if (ready->protocolVersion != channel::kProtocolVersion) {
    stop();
    return std::unexpected(
        RunnerFailure{RunnerFailure::Kind::otherProtocol, std::to_string(ready->protocolVersion)});
  }
  ready_ = *ready;
  // The namespaces are the host's own doing: it says whether they are in force, not the
  // runner. (The empty root is the runner's, once its libraries were loaded.)
  IsolationLayers& layers = ready_->layers;
  layers.userNamespace = layers.pidNamespace = layers.networkNamespace = layers.ipcNamespace =
      inNamespaces_;
  layers.mountNamespace = inNamespaces_ && layers.mountNamespace;
  return *ready_;
}

std::expected<void, RunnerFailure> RunnerProcess::send(const channel::Message& message,
                                                       Clock::time_point deadline, int descriptor) {
  if (!healthy_)
    return std::unexpected(RunnerFailure{RunnerFailure::Kind::stopped, "stopped earlier"});
  OutgoingFrame frame(static_cast<std::uint8_t>(channel::kindOf(message)),
                      channel::encodeInPlace(message));
  if (descriptor >= 0) frame.attachDescriptor(descriptor);
  for (;;) {
    const auto written = frame.writeSome(channel_);
    if (written) break;
    if (written.error() != EAGAIN && written.error() != EWOULDBLOCK) {
      return std::unexpected(stoppedFailure());
    }
    if (const Wait wait = waitFor(POLLOUT, deadline); wait != Wait::ready) {
      if (wait == Wait::broken) return std::unexpected(stoppedFailure());
      return std::unexpected(failureOf(wait));
    }
  }
  return {};
}

}  // namespace quillantra
