// SPDX-License-Identifier: MIT
// quillantra-runner: runs plugin scripts for one host, one context at a time, behind a
// system-call filter. Started by the library (never by people) with its channel on
// descriptor 3.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quillantra/isolation/internal/channel_frame.h"
#include "quillantra/isolation/internal/channel_messages.h"
#include "quillantra/isolation/internal/outgoing_frame.h"
#include "quillantra/isolation/internal/shared_note_file.h"
#include "quillantra/script/context.h"
#include "quillantra/script/internal/diagnostics_recorder.h"
#include "quillantra/script/internal/engine_group.h"
#include "quillantra/script/utils.h"
#include "sandbox.h"

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit reads /proc, which the filter forbids.
extern "C" int __lsan_is_turned_off() { return 1; }
#endif

namespace quillantra::runner {
namespace {

constexpr int kChannel = 3;

// Exits at once: the host has gone or broke the protocol; nothing is left to hand back.
[[noreturn]] void quit(int status) { _exit(status); }

void send(const channel::Message& message) {
  OutgoingFrame frame(static_cast<std::uint8_t>(channel::kindOf(message)),
                      channel::encodeInPlace(message));
  if (!frame.writeSome(kChannel)) quit(3);  // the host is gone
}

// Reads a frame's header, taking the descriptor the host may send with its first byte (a
// shared file): more than one is a broken protocol.
bool readHeader(char* data, std::size_t size, int& descriptor) {
  while (size > 0) {
    iovec piece{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t done = recvmsg(kChannel, &message, MSG_CMSG_CLOEXEC);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    if (message.msg_flags & MSG_CTRUNC) quit(4);
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
      if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
      if (part->cmsg_len != CMSG_LEN(sizeof(int)) || descriptor >= 0) quit(4);
      std::memcpy(&descriptor, CMSG_DATA(part), sizeof(int));
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// The channel as a payload's source: the reader takes each long text straight into its
// string, so a large input is never held twice.
class ChannelSource : public PayloadSource {
 public:
  std::size_t readSome(char* out, std::size_t size) override {
    for (;;) {
      const ssize_t done = read(kChannel, out, size);
      if (done < 0 && errno == EINTR) continue;
      return done > 0 ? static_cast<std::size_t>(done) : 0;
    }
  }
};

// The next message; a descriptor sent with it goes to `descriptor`, and is a broken protocol
// where none is expected.
channel::Message receive(int* descriptor = nullptr) {
  char headerBytes[FrameHeader::kSize];
  int received = -1;
  if (!readHeader(headerBytes, sizeof headerBytes, received)) quit(0);  // the host closed it
  if (received >= 0 && !descriptor) quit(4);
  if (descriptor) *descriptor = received;
  const auto header = FrameHeader::decode(std::string_view(headerBytes, sizeof headerBytes),
                                          std::uint64_t{1} << 40);
  if (!header) quit(4);
  ChannelSource source;
  PayloadReader in(source, header->length);
  auto message = channel::decode(header->kind, in);
  if (!message) quit(in.sourceEnded() ? 0 : 4);
  return std::move(*message);
}

// utils.extractNoteID: asks the host over the channel and waits for its answer.
class ChannelExtractor : public ExtractsNoteID {
 public:
  std::optional<std::string> extractNoteID(const std::string& text) override {
    send(channel::Extract{text});
    channel::Message message = receive();
    auto* answer = std::get_if<channel::Extracted>(&message);
    if (!answer) quit(4);
    switch (answer->outcome) {
      case channel::Extracted::Outcome::found:
        return std::move(answer->value);
      case channel::Extracted::Outcome::failed:
        throw std::runtime_error(answer->value);
      case channel::Extracted::Outcome::failedWithoutReason:
        throw 0;
      default:
        return std::nullopt;
    }
  }
};

// The system's time zone by name (Europe/Berlin), as ICU finds it in process: where
// /etc/localtime links into the zone database; or that file itself.
std::string systemZone() {
  char target[4096];
  const ssize_t size = readlink("/etc/localtime", target, sizeof target);
  const std::string_view path(target, size > 0 ? static_cast<std::size_t>(size) : 0);
  const std::size_t at = path.rfind("zoneinfo/");
  if (at == std::string_view::npos || at + 9 == path.size()) return ":/etc/localtime";
  return std::string(path.substr(at + 9));
}

// Runs what a plugin typically touches once, so that the engine has loaded and set up
// everything it reads from files (time zone, locale data) while files may still be opened.
// No hot loops: the engine starts its own threads (compilers, collector) when first needed,
// which the filter allows, and running them here cost every cold start about 20 ms.
void warmUp(const EngineGroup& engine) {
  // The zone named once: with TZ unset the C library looks at /etc/localtime again on every
  // later time conversion, which the empty root and the filter refuse (the filter kills the
  // runner). Named, it is read now and never again.
  setenv("TZ", systemZone().c_str(), 0);
  tzset();
  auto context = Context::make(
      EnvironmentInput(std::nullopt, std::nullopt),
      EnvironmentOutput{Manifest::Output(std::nullopt, defaultFileChangeCompletion, std::nullopt)},
      Utils::make(nullptr), engine);
  if (!context) return;
  (void)(*context)->execute(
      JavaScript{"const d = new Date(2021, 2, 4, 12, 30); String(d); d.toLocaleString();"
                 "d.toLocaleDateString(undefined, {dateStyle: 'medium'}); d.getTimezoneOffset();"
                 "new Intl.DateTimeFormat().format(d); new Intl.NumberFormat().format(1234.5);"
                 "(1234.5).toLocaleString(); 'b'.localeCompare('a'); ['b', 'a'].sort(new "
                 "Intl.Collator().compare);"
                 "'\\u00C5'.normalize('NFD').normalize('NFC'); 'Stra\\u00DFe'.toUpperCase(); "
                 "'I'.toLocaleLowerCase();"
                 "new Intl.PluralRules().select(1); new Intl.RelativeTimeFormat().format(1, 'day');"
                 "new Intl.ListFormat().format(['a', 'b']); new Intl.Segmenter().segment('a b');"
                 "/(\\p{L}+)\\s/u.exec('word '); JSON.parse(JSON.stringify({a: [1, 'x']}));"
                 "Promise.resolve(1).then(v => v + 1); (async () => { await null; })();"});
}

struct Arguments {
  pid_t parent = 0;
  std::uint64_t memoryLimitBytes = 0;
  bool inNamespaces = false;
  bool probeOpen = false;
  pid_t victim = 0;
  int hostPort = 0;    // a port the host listens on at 127.0.0.1
  int hostIpcKey = 0;  // the key of a System V shared memory segment of the host's
};

Arguments parse(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--parent" && hasValue) {
      arguments.parent = static_cast<pid_t>(std::strtol(argv[++i], nullptr, 10));
    } else if (argument == "--memory-limit-bytes" && hasValue) {
      arguments.memoryLimitBytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--in-namespaces") {
      arguments.inNamespaces = true;
    }
#if defined(QUILLANTRA_RUNNER_PROBES)
    // For the sandbox's own tests: the filter kills a runner that opens a file; the attacks
    // on another process (the victim) all fail.
    else if (argument == "--probe-open-after-filter") {
      arguments.probeOpen = true;
    } else if (argument == "--probe-attacks-on" && hasValue) {
      arguments.victim = static_cast<pid_t>(std::strtol(argv[++i], nullptr, 10));
    } else if (argument == "--probe-host-port" && hasValue) {
      arguments.hostPort = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
    } else if (argument == "--probe-host-ipc-key" && hasValue) {
      arguments.hostIpcKey = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
    }
#endif
  }
  return arguments;
}

// The runner's own peak resident size, from its status file opened while files may still be
// opened. (getrusage's figure starts at the host's high-water mark: a program started by
// posix_spawn inherits it.)
class PeakResidentSize {
 public:
  PeakResidentSize() : fd_(open("/proc/self/status", O_RDONLY | O_CLOEXEC)) {}
  PeakResidentSize(const PeakResidentSize&) = delete;
  PeakResidentSize& operator=(const PeakResidentSize&) = delete;
  ~PeakResidentSize() {
    if (fd_ >= 0) close(fd_);
  }

  [[nodiscard]] std::uint64_t bytes() const {
    if (fd_ < 0 || lseek(fd_, 0, SEEK_SET) != 0) return 0;
    char buffer[4096];
    const ssize_t size = read(fd_, buffer, sizeof buffer - 1);
    if (size <= 0) return 0;
    buffer[size] = '\0';
    const char* field = std::strstr(buffer, "\nVmHWM:");
    return field ? std::strtoull(field + 7, nullptr, 10) * 1024 : 0;
  }

 private:
  int fd_;
};

// A run that the engine ended for want of memory near the limit passed the limit.
std::expected<Effects, JavaScriptError> withMemoryVerdict(
    std::expected<Effects, JavaScriptError> result, std::uint64_t limitBytes,
    const PeakResidentSize& peak) {
  if (result || limitBytes == 0) return result;
  const std::string& message = result.error().message;
  if (message != "RangeError: Out of memory" && message != "the run ran out of memory") {
    return result;
  }
  if (peak.bytes() < limitBytes * 9 / 10) return result;
  return std::unexpected(JavaScriptError{"the plugin exceeded its memory limit of " +
                                         std::to_string(limitBytes >> 20) + " MB"});
}

#if defined(QUILLANTRA_RUNNER_PROBES)
// The attacks a plugin that took over the engine would try, run by a test build of the
// runner once it is closed off: each must fail. Returns the number of the first that did
// not, or -1.
bool reachesHostPort(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// The attacks that only the namespaces and the empty root stop, tried once the runner is
// closed off but before its filter (which would refuse most of them anyway): each must fail
// on the namespaces alone. Returns the number of the first that did not (counted on from the
// filter's attacks), or -1.
int firstNamespaceAttackThatWorked(const Arguments& arguments) {
  constexpr int kFirst = 20;
  struct stat info;
  const bool attacks[] = {
      // Another process of the host's, by its number.
      arguments.victim > 0 && kill(arguments.victim, 0) == 0,
      // The host's network, even its loopback.
      arguments.hostPort > 0 && reachesHostPort(arguments.hostPort),
      // The host's shared memory.
      arguments.hostIpcKey != 0 && shmget(arguments.hostIpcKey, 0, 0) >= 0,
      // Its files, by path, even only their existence or size.
      stat("/etc", &info) == 0,
      stat("/home", &info) == 0,
      stat("/etc/shadow", &info) == 0,
      stat("/proc/1/status", &info) == 0,
      // Its own old root, from where it stands.
      stat("../etc", &info) == 0,
  };
  for (int i = 0; i < static_cast<int>(std::size(attacks)); ++i) {
    if (attacks[i]) return kFirst + i;
  }
  return -1;
}

int firstAttackThatWorked(pid_t victim, const IsolationLayers& layers) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  sched_param realTime{};
  realTime.sched_priority = 1;
  sched_param none{};
  struct stat info;
  const bool attacks[] = {
      syscall(SYS_tkill, victim, 0) == 0,
      syscall(SYS_tgkill, victim, victim, 0) == 0,
      kill(victim, 0) == 0,
      setpriority(PRIO_PROCESS, static_cast<id_t>(victim), 10) == 0,
      sched_setaffinity(victim, sizeof one, &one) == 0,
      sched_setscheduler(victim, SCHED_IDLE, &none) == 0,
      prctl(PR_SET_PDEATHSIG, 0) == 0,
      sched_setscheduler(0, SCHED_FIFO, &realTime) == 0,
      // Only an empty root closes stat by path; without one the layers say so.
      layers.mountNamespace && fstatat(AT_FDCWD, "/etc/shadow", &info, 0) == 0,
      getuid() == 0 || geteuid() == 0,
  };
  for (int i = 0; i < static_cast<int>(std::size(attacks)); ++i) {
    if (attacks[i]) return i;
  }
  return -1;
}
#endif

// Keeps the latest run's diagnostics for its result, each warning cut to what the host
// takes.
class KeptDiagnostics : public DiagnosticsSink {
 public:
  void receive(const RunDiagnostics& diagnostics) override { latest_ = diagnostics; }
  RunDiagnostics take() {
    RunDiagnostics taken = std::move(latest_);
    latest_ = {};
    for (std::string& warning : taken.warnings) {
      warning = cutToBytes(std::move(warning), channel::kMaxWarningBytes);
    }
    return taken;
  }

 private:
  RunDiagnostics latest_;
};

int serve(const Arguments& arguments) {
  becomeUnprivileged();
  if (!bindToHost(arguments.parent)) return 5;
  channel::Ready report = selfReport();
  const PeakResidentSize peak;

  // The runner's one group, which every context it opens lives in.
  const EngineGroup engine;
  if (!engine.usable()) return 6;
  warmUp(engine);

  report.layers = closeOff(arguments.inNamespaces);
#if defined(QUILLANTRA_RUNNER_PROBES)
  if (arguments.inNamespaces) {
    if (const int worked = firstNamespaceAttackThatWorked(arguments); worked >= 0) {
      return 100 + worked;
    }
  }
#endif
  if (!installSystemCallFilter()) return 8;
  report.layers.systemCallFilter = true;
#if defined(QUILLANTRA_RUNNER_PROBES)
  if (arguments.probeOpen) {
    const int fd = open("/etc/hostname", O_RDONLY);
    return fd >= 0 ? 9 : 10;  // not reached: the filter kills the runner
  }
  if (arguments.victim > 0) {
    if (const int worked = firstAttackThatWorked(arguments.victim, report.layers); worked >= 0) {
      return 100 + worked;
    }
  }
#endif
  send(report);

  const auto extractor = std::make_shared<ChannelExtractor>();
  const auto utils = Utils::make(extractor);
  std::shared_ptr<SharedNoteFile> notesFile;
  std::shared_ptr<Context> context;
  std::shared_ptr<KeptDiagnostics> diagnostics;  // when the host asked for them
  const auto result = [&](std::expected<Effects, JavaScriptError> value) {
    channel::Result answer{std::move(value)};
    if (diagnostics) answer.diagnostics = diagnostics->take();
    return answer;
  };
  for (;;) {
    int descriptor = -1;
    channel::Message message = receive(&descriptor);
    auto* open = std::get_if<channel::Open>(&message);
    if (descriptor >= 0 && !(open && open->notesShared)) quit(4);
    if (open) {
      context.reset();
      // Notes shared in a file are read from it by every run, never held here.
      notesFile.reset();
      if (open->notesShared) {
        auto shared = SharedNoteFile::open(descriptor);
        if (!shared) quit(4);
        notesFile = std::move(*shared);
      }
      // Each run arms its own budget and removes it when it ends.
      std::optional<double> cpu;
      if (open->cpuLimitSeconds > 0) cpu = open->cpuLimitSeconds;
      diagnostics = open->diagnostics ? std::make_shared<KeptDiagnostics>() : nullptr;
      auto made = Context::make(
          std::move(open->input), EnvironmentOutput{open->output}, Utils::make(extractor), engine,
          cpu, diagnostics, OutputBounds{open->effectBytes, open->errorMessageBytes}, notesFile);
      if (made) context = std::move(*made);
    } else if (auto* execute = std::get_if<channel::Execute>(&message)) {
      if (!context) {
        send(result(std::unexpected(
            JavaScriptError{"the JavaScript engine could not make a script context"})));
        continue;
      }
      // The host runs nothing more here: each batch of notes goes once the engine holds it.
      if (execute->onlyRun) context->runOnlyOnce();
      auto answer = withMemoryVerdict(context->execute(JavaScript{std::move(execute->code)}),
                                      arguments.memoryLimitBytes, peak);
      // A run over notes cut short by a broken file is no answer: the host broke the protocol.
      if (notesFile && notesFile->malformed()) quit(4);
      send(result(std::move(answer)));
    } else if (std::holds_alternative<channel::Close>(message)) {
      context.reset();
      notesFile.reset();
    } else {
      return 4;
    }
  }
}

}  // namespace
}  // namespace quillantra::runner

int main(int argc, char** argv) {
  try {
    return quillantra::runner::serve(quillantra::runner::parse(argc, argv));
  } catch (...) {
    return 11;
  }
}
