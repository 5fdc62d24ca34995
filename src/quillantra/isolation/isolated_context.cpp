// SPDX-License-Identifier: MIT
#include "quillantra/isolation/isolated_context.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "quillantra/base/internal/try.h"
#include "quillantra/isolation/internal/result_check.h"
#include "quillantra/isolation/internal/runner_pool.h"
#include "quillantra/isolation/internal/sealed_memory_file.h"
#include "quillantra/script/internal/guarded_run.h"

namespace quillantra {
namespace {

using Clock = RunnerProcess::Clock;

// How long opening or closing a context may take (sending a large input included).
constexpr auto kOpenTime = std::chrono::seconds(60);
// The destructor and each reopening go through releaseRunner, so this bounds how long they wait on
// a runner that no longer reads its channel; past it the runner is stopped.
constexpr auto kCloseTime = std::chrono::milliseconds(200);

// The shortest text that reads back as the same double, so 5.0 gives "5" and 0.25 gives "0.25".
// to_chars writes no terminating zero, hence the string built from the two pointers.
std::string numberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Zero, negative, infinite and NaN values all mean no limit; run then uses the latest time point
// as its deadline.
bool hasWallClockLimit(const IsolationLimits& limits) {
  return std::isfinite(limits.wallClock.count()) && limits.wallClock.count() > 0;
}

}  // namespace

// Starts no runner: IsolatedEnvironment::context calls openRunner once the object exists.
IsolatedContext::IsolatedContext(EnvironmentInput input, EnvironmentOutput output,
                                 std::shared_ptr<ExtractsNoteID> idExtractor,
                                 std::shared_ptr<RunnerPool> pool, IsolationLimits limits,
                                 std::shared_ptr<DiagnosticsSink> diagnosticsSink)
    : input_(std::move(input)),
      output_(std::move(output)),
      idExtractor_(std::move(idExtractor)),
      pool_(std::move(pool)),
      limits_(limits),
      diagnosticsSink_(std::move(diagnosticsSink)) {}

IsolatedContext::~IsolatedContext() { releaseRunner(); }

// Does nothing without a runner, so failure paths may call it again. A runner that cannot take
// Close in time is stopped first, which makes it unhealthy and keeps the pool from reusing it. The
// move leaves runner_ null.
void IsolatedContext::releaseRunner() {
  if (!runner_) return;
  if (runner_->healthy()) {
    if (!runner_->send(channel::Close{}, Clock::now() + kCloseTime)) runner_->stop();
  }
  pool_->release(std::move(runner_));
}

// Gives back the current runner before taking another, so the context holds at most one. The new
// runner has none of the globals that earlier runs defined.
std::expected<void, RunnerFailure> IsolatedContext::openRunner() {
  releaseRunner();
  const double cpu = limits_.cpuTime ? limits_.cpuTime->count() : 0;
  // The notes go in a sealed memory file that the runner maps, not through the channel: the
  // host holds them once and sends no copy of them. (Without such files, in the message.)
  const std::optional<SealedMemoryFile> notesFile =
      input_.notes() ? SealedMemoryFile::of(channel::encodeNotes(input_.notes())) : std::nullopt;
  const auto open = [&] {
    // With a notes file the message carries only the text, and its last field tells the runner
    // that the notes come by descriptor.
    channel::Open message{notesFile ? EnvironmentInput(std::nullopt, input_.text()) : input_,
                          output_.configuration,
                          cpu,
                          limits_.effectBytes,
                          limits_.errorMessageBytes,
                          diagnosticsSink_ != nullptr,
                          notesFile.has_value()};
    return message;
  }();
  // A pooled runner that died since it reported fails the first send; a second runner is
  // then tried.
  std::expected<void, RunnerFailure> sent;
  // Only a failed send leads to the second attempt; a failed acquire returns at once. Each attempt
  // has its own kOpenTime.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto runner = pool_->acquire();
    if (!runner) return std::unexpected(std::move(runner).error());
    runner_ = std::move(*runner);
    sent = runner_->send(open, Clock::now() + kOpenTime, notesFile ? notesFile->descriptor() : -1);
    if (sent) {
      // Counted only once Open was sent, since the pool retires a runner by this number.
      ++runner_->contextsOpened;
      return {};
    }
    releaseRunner();
  }
  return sent;
}

JavaScriptError IsolatedContext::errorOf(const RunnerFailure& failure) const {
  switch (failure.kind) {
    case RunnerFailure::Kind::timeLimit:
      return {"the plugin exceeded its wall-clock limit of " +
              numberText(limits_.wallClock.count()) + " seconds"};
    case RunnerFailure::Kind::memoryLimit:
      return {"the plugin exceeded its memory limit of " + std::to_string(limits_.memoryMegabytes) +
              " MB"};
    default:
      return {failure.describe()};
  }
}

// Turns whatever the host's extractor does into an answer, exceptions included, because the runner
// is waiting for a reply. No extractor and no ID found both give none.
channel::Extracted IsolatedContext::extract(const std::string& text) const {
  using Outcome = channel::Extracted::Outcome;
  if (!idExtractor_) return {Outcome::none, {}};
  try {
    auto id = idExtractor_->extractNoteID(text);
    if (!id) return {Outcome::none, {}};
    return {Outcome::found, std::move(*id)};
  } catch (const std::exception& error) {
    return {Outcome::failed, error.what()};
  } catch (...) {
    return {Outcome::failedWithoutReason, {}};
  }
}

std::expected<Effects, JavaScriptError> IsolatedContext::execute(const JavaScript& javaScript) {
  // Must come before the lock: runMutex_ is not recursive, so an extractor that calls execute on
  // its own context would wait for itself. Another thread passes this check and waits its turn
  // below.
  if (runningThread_.load() == std::this_thread::get_id()) {
    return std::unexpected(JavaScriptError{"the plugin's context is already running a script"});
  }
  std::lock_guard lock(runMutex_);
  if (runsOnce_ && hasRun_) {
    return std::unexpected(
        JavaScriptError{"the plugin's context was made for one run, and it has run"});
  }
  // Set before the run, so a failed run also uses up a context made for one run.
  hasRun_ = true;
  runningThread_.store(std::this_thread::get_id());
  RunDiagnostics diagnostics;
  std::expected<Effects, JavaScriptError> result =
      guardedRun([&] { return run(javaScript, diagnostics); });
  // The runner has let the notes go; the host's copy is of no further use either.
  if (runsOnce_) input_ = EnvironmentInput(std::nullopt, input_.text());
  runningThread_.store(std::thread::id{});
  // The sink is called after failed runs too, with empty diagnostics when no accepted result
  // brought any.
  if (diagnosticsSink_) {
    try {
      diagnosticsSink_->receive(diagnostics);
    } catch (...) {
      // The sink is the host's; its failure is not the run's.
    }
  }
  return result;
}

// Sends Execute, then answers the runner's Extract requests until a Result or a failure ends the
// run.
std::expected<Effects, JavaScriptError> IsolatedContext::run(const JavaScript& javaScript,
                                                             RunDiagnostics& diagnostics) {
  // A healthy runner is kept from the run before, along with the script's globals.
  if (!runner_ || !runner_->healthy()) {
    if (auto opened = openRunner(); !opened) {
      releaseRunner();
      return std::unexpected(errorOf(opened.error()));
    }
  }
  // Taken after opening, so starting a runner and sending the notes do not count against the
  // plugin.
  Clock::time_point deadline =
      hasWallClockLimit(limits_)
          ? Clock::now() + std::chrono::duration_cast<Clock::duration>(limits_.wallClock)
          : Clock::time_point::max();
  // From here on a cancel reaches this run's runner; the guard forgets it before the runner
  // is released, whichever way the run ends.
  {
    std::lock_guard lock(cancelMutex_);
    running_ = runner_.get();
  }
  struct Forget {
    IsolatedContext& context;
    ~Forget() { context.endCancellable(); }
  } forget{*this};
  // A cancel breaks the channel and so looks like a lost runner; asking endCancellable first gives
  // it its own message. That call must also precede releaseRunner: the Forget guard acts only on
  // return, when the pool may already have the runner.
  const auto fail = [this](const RunnerFailure& failure) {
    JavaScriptError error =
        endCancellable() ? JavaScriptError{"the run was cancelled"} : errorOf(failure);
    releaseRunner();
    return std::unexpected(std::move(error));
  };
  {
    // A cancel that came before running_ was set found nothing to interrupt and left only its
    // flag, which is honoured here.
    std::lock_guard lock(cancelMutex_);
    if (cancelled_) runner_->interrupt();
  }
  if (auto sent = runner_->send(channel::Execute{javaScript.code, runsOnce_}, deadline); !sent) {
    return fail(sent.error());
  }
  for (;;) {
    auto message = runner_->receive(deadline);
    if (!message) return fail(message.error());
    if (auto* result = std::get_if<channel::Result>(&*message)) {
      // The result is held to the output declaration and the limits in the host too, before the
      // caller sees it.
      if (auto checked =
              checkResult(*result, output_.configuration, limits_, diagnosticsSink_ != nullptr);
          !checked) {
        // Stopped before fail releases it, so it gets no Close and is not reused.
        runner_->stop();
        return fail(RunnerFailure{RunnerFailure::Kind::malformed, std::move(checked).error()});
      }
      if (result->diagnostics) diagnostics = std::move(*result->diagnostics);
      endCancellable();
      return std::move(result->value);
    }
    const auto* request = std::get_if<channel::Extract>(&*message);
    if (!request) {
      runner_->stop();
      return fail(RunnerFailure{RunnerFailure::Kind::malformed, "a message out of turn"});
    }
    // The host's own time in its extractor is not the plugin's.
    const auto started = Clock::now();
    channel::Extracted answer = extract(request->text);
    // If the extractor takes 2 seconds, a deadline 5 seconds after the start moves to 7. The
    // latest time point is left alone, as adding to it would overflow.
    if (deadline != Clock::time_point::max()) deadline += Clock::now() - started;
    if (auto sent = runner_->send(answer, deadline); !sent) return fail(sent.error());
  }
}

// Waits for a run in progress. If the context has already run, the next execute is refused.
void IsolatedContext::runOnlyOnce() {
  std::lock_guard lock(runMutex_);
  runsOnce_ = true;
}

// Takes cancelMutex_ and not runMutex_, which execute holds for the whole run. The lock also keeps
// running_ valid during the interrupt, since run clears it under the same lock before releasing
// the runner.
void IsolatedContext::cancel() {
  std::lock_guard lock(cancelMutex_);
  cancelled_ = true;
  if (running_) running_->interrupt();
}

// Clears the pointer and the flag in one step, so a cancel is reported once.
bool IsolatedContext::endCancellable() {
  std::lock_guard lock(cancelMutex_);
  running_ = nullptr;
  return std::exchange(cancelled_, false);
}

}  // namespace quillantra
