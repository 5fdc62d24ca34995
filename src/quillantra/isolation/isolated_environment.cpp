// SPDX-License-Identifier: MIT
#include "quillantra/isolation/isolated_environment.h"

#include <cmath>

#include "quillantra/base/internal/try.h"
#include "quillantra/isolation/internal/runner_location.h"
#include "quillantra/isolation/internal/runner_pool.h"
#include "quillantra/script/internal/input_gathering.h"

namespace quillantra {

// Sets up isolated plugin environments and makes their contexts. Making an environment finds the
// runner program, turns the host's limits into runner settings and starts a pool with them. Each
// context then has its input gathered in the host and takes a runner from that shared pool.
// Failures along the way come back as error values. This overload passes no diagnostics sink, so
// its contexts ask their runners for no diagnostics.
std::expected<std::shared_ptr<IsolatedEnvironment>, IsolationError> IsolatedEnvironment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    IsolationLimits limits, RunnerOptions options) {
  return make(std::move(inputProvider), std::move(idExtractor), limits, std::move(options),
              nullptr);
}

// The same lookup as make does, without starting a runner.
std::expected<std::string, IsolationError> IsolatedEnvironment::locateRunner(
    const RunnerOptions& options) {
  auto path = findRunner(options.runnerPath);
  if (!path) return std::unexpected(IsolationError{std::move(path).error()});
  return std::move(*path);
}

std::expected<std::shared_ptr<IsolatedEnvironment>, IsolationError> IsolatedEnvironment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    IsolationLimits limits, RunnerOptions options,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink) {
  auto path = findRunner(options.runnerPath);
  if (!path) return std::unexpected(IsolationError{std::move(path).error()});
  // A CPU limit that is zero, negative, infinite or NaN is dropped here, before the environment
  // stores the limits; openRunner sends 0 for a missing one.
  if (limits.cpuTime && !(std::isfinite(limits.cpuTime->count()) && limits.cpuTime->count() > 0)) {
    limits.cpuTime.reset();
  }
  RunnerProcess::Settings settings;
  settings.path = std::move(*path);
  // No limit: zero, or more than 64-bit byte counts can say.
  constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max() / 4;
  // Megabytes become bytes by a shift of 20, so 256 gives 268435456. Comparing with kNoLimit >> 20
  // first keeps the shift from overflowing.
  settings.memoryLimitBytes =
      limits.memoryMegabytes == 0 || limits.memoryMegabytes > (kNoLimit >> 20)
          ? kNoLimit
          : limits.memoryMegabytes << 20;
  // A fixed cap on what one frame from the runner may hold, whatever its memory limit: the
  // largest result the bounds allow (an insertion and a file's content, each at the effect
  // bound, or a cut error, and the run's diagnostics) with room for the frame's own fields.
  const std::uint64_t effects = limits.effectBytes > kNoLimit ? kNoLimit : limits.effectBytes;
  // Both bounds are cut to a quarter of the 64-bit range, so twice the effects plus the errors
  // reach at most three quarters and the sum below has room for its other terms.
  const std::uint64_t errors =
      limits.errorMessageBytes > kNoLimit ? kNoLimit : limits.errorMessageBytes;
  // Never under 64 MiB. An effect bound of 100 MiB raises it to at least 201 MiB: two effects and
  // 1 MiB for the frame's fields, before errors and diagnostics.
  settings.maxInboundBytes =
      std::max(std::uint64_t{64} << 20,
               2 * effects + errors + channel::kMaxDiagnosticsBytes + (std::uint64_t{1} << 20));
  // Zero or a negative contextsPerRunner counts as 1, a new runner for each context.
  auto pool = RunnerPool::make(std::move(settings), options.warmRunners,
                               std::max(1, options.contextsPerRunner));
  if (!pool) return std::unexpected(IsolationError{pool.error().describe()});
  return std::shared_ptr<IsolatedEnvironment>(
      new IsolatedEnvironment(std::move(inputProvider), std::move(idExtractor), limits,
                              std::move(*pool), std::move(diagnosticsSink)));
}

IsolatedEnvironment::IsolatedEnvironment(std::shared_ptr<InputProvider> inputProvider,
                                         std::shared_ptr<ExtractsNoteID> idExtractor,
                                         IsolationLimits limits, std::shared_ptr<RunnerPool> pool,
                                         std::shared_ptr<DiagnosticsSink> diagnosticsSink)
    : inputProvider_(std::move(inputProvider)),
      idExtractor_(std::move(idExtractor)),
      limits_(limits),
      pool_(std::move(pool)),
      diagnosticsSink_(std::move(diagnosticsSink)) {}

// Gives up only this object's share of the pool: each context holds its own, so contexts may
// outlive the environment.
IsolatedEnvironment::~IsolatedEnvironment() = default;

// The reference points into the pool's settings and lasts as long as the pool.
const std::string& IsolatedEnvironment::runnerPath() const { return pool_->settings().path; }

std::optional<IsolationLayers> IsolatedEnvironment::layers() const { return pool_->layers(); }

std::expected<std::shared_ptr<IsolatedContext>, JavaScriptCoreError> IsolatedEnvironment::context(
    const Manifest& manifest) const {
  // The runner's engine starts while the host reads the notes.
  pool_->startOneAhead();
  // A failure to gather the input returns from here, before any context exists.
  EnvironmentInput input =
      QUILLANTRA_TRY(gatherContextInput(manifest.input(), inputProvider_.get()));
  // Uses new because the constructor is private and open to this class as a friend, which
  // std::make_shared is not.
  auto context = std::shared_ptr<IsolatedContext>(new IsolatedContext(
      std::move(input), EnvironmentOutput{manifest.output()}, idExtractor_, pool_, limits_,
      diagnosticsSink_));
  // Opened now and not at the first execute, so a runner that cannot start is reported as a
  // context that cannot be created.
  if (auto opened = context->openRunner(); !opened) {
    return std::unexpected(JavaScriptCoreError::cannotCreateContext(opened.error().describe()));
  }
  return context;
}

// The same context as from context(), seen through its base class.
std::expected<std::shared_ptr<ScriptContext>, JavaScriptCoreError>
IsolatedEnvironment::scriptContext(const Manifest& manifest) const {
  return std::shared_ptr<ScriptContext>(QUILLANTRA_TRY(context(manifest)));
}

}  // namespace quillantra
