// SPDX-License-Identifier: MIT
// quillantra-runner: runs plugin scripts for one host, one context at a time, behind a
// system-call filter. Started by the library (never by people) with its channel on
// descriptor 3.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quillantra/isolation/channel_frame.h"
#include "quillantra/isolation/channel_messages.h"
#include "quillantra/isolation/outgoing_frame.h"
#include "quillantra/script/context.h"
#include "quillantra/script/execution_time_limit.h"
#include "quillantra/script/js_context_group.h"
#include "quillantra/script/js_group_lock.h"
#include "quillantra/script/output_js_exports.h"
#include "quillantra/script/promise_rejection_tracker.h"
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

bool readAll(char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = read(kChannel, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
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

channel::Message receive() {
  char headerBytes[FrameHeader::kSize];
  if (!readAll(headerBytes, sizeof headerBytes)) quit(0);  // the host closed the channel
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

// Runs what a plugin typically touches once, so that the engine has loaded and set up
// everything (time zone, locale data, helper threads) while files may still be opened.
// What every context of the runner's one group shares.
struct Engine {
  JSGroupLock groupLock;
  JSContextGroup group = JSContextGroup::create();
  std::unique_ptr<PromiseRejectionTracker> rejections;  // released before the group
  std::unique_ptr<PropertyDefiner> definer;             // likewise
};

void warmUp(const Engine& engine) {
  tzset();
  auto context = Context::make(EnvironmentInput(std::nullopt, std::nullopt),
                               EnvironmentOutput{Manifest::Output(
                                   std::nullopt, defaultFileChangeCompletion, std::nullopt)},
                               Utils::make(nullptr), engine.group.get(), engine.groupLock,
                               *engine.rejections, *engine.definer);
  if (!context) return;
  (void)(*context)->execute(JavaScript{
      "const d = new Date(2021, 2, 4, 12, 30); String(d); d.toLocaleString();"
      "d.toLocaleDateString(undefined, {dateStyle: 'medium'}); d.getTimezoneOffset();"
      "new Intl.DateTimeFormat().format(d); new Intl.NumberFormat().format(1234.5);"
      "(1234.5).toLocaleString(); 'b'.localeCompare('a'); ['b', 'a'].sort(new Intl.Collator().compare);"
      "'\\u00C5'.normalize('NFD').normalize('NFC'); 'Stra\\u00DFe'.toUpperCase(); 'I'.toLocaleLowerCase();"
      "new Intl.PluralRules().select(1); new Intl.RelativeTimeFormat().format(1, 'day');"
      "new Intl.ListFormat().format(['a', 'b']); new Intl.Segmenter().segment('a b');"
      "/(\\p{L}+)\\s/u.exec('word '); JSON.parse(JSON.stringify({a: [1, 'x']}));"
      "Promise.resolve(1).then(v => v + 1); (async () => { await null; })();"
      "for (let i = 0; i < 2e5; i++) new Array(8).fill(i);"
      "let s = ''; for (let i = 0; i < 1e4; i++) s += String.fromCharCode(i % 500);"});
}

struct Arguments {
  pid_t parent = 0;
  std::uint64_t memoryLimitBytes = 0;
  bool probeOpen = false;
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
    } else if (argument == "--probe-open-after-filter") {
      // For the sandbox's own test: shows that the filter kills a runner that opens a file.
      arguments.probeOpen = true;
    }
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
std::expected<Effects, JavaScriptError> withMemoryVerdict(std::expected<Effects, JavaScriptError> result,
                                                          std::uint64_t limitBytes,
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

int serve(const Arguments& arguments) {
  if (!bindToHost(arguments.parent)) return 5;
  const channel::Ready report = selfReport();
  const PeakResidentSize peak;

  Engine engine;
  if (!engine.group) return 6;
  engine.rejections = std::make_unique<PromiseRejectionTracker>(engine.group.get());
  engine.definer = std::make_unique<PropertyDefiner>(engine.group.get());
  warmUp(engine);

  if (!installSystemCallFilter()) return 8;
  if (arguments.probeOpen) {
    const int fd = open("/etc/hostname", O_RDONLY);
    return fd >= 0 ? 9 : 10;  // not reached: the filter kills the runner
  }
  send(report);

  const auto extractor = std::make_shared<ChannelExtractor>();
  const auto utils = Utils::make(extractor);
  std::shared_ptr<Context> context;
  for (;;) {
    channel::Message message = receive();
    if (auto* open = std::get_if<channel::Open>(&message)) {
      context.reset();
      // A budget armed for an earlier context must not bound this one.
      {
        const auto hold = engine.groupLock.hold();
        clearExecutionTimeLimit(engine.group.get());
      }
      std::optional<double> cpu;
      if (open->cpuLimitSeconds > 0) cpu = open->cpuLimitSeconds;
      auto made = Context::make(std::move(open->input), EnvironmentOutput{open->output},
                                Utils::make(extractor), engine.group.get(), engine.groupLock,
                                *engine.rejections, *engine.definer, cpu);
      if (made) context = std::move(*made);
    } else if (auto* execute = std::get_if<channel::Execute>(&message)) {
      if (!context) {
        send(channel::Result{std::unexpected(
            JavaScriptError{"the JavaScript engine could not make a script context"})});
        continue;
      }
      send(channel::Result{withMemoryVerdict(context->execute(JavaScript{std::move(execute->code)}),
                                             arguments.memoryLimitBytes, peak)});
    } else if (std::holds_alternative<channel::Close>(message)) {
      context.reset();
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
