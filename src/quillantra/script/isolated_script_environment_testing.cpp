// SPDX-License-Identifier: MIT
// The isolated environment of the script tests: runner processes, with limits that leave
// every script test room to run as it does in process.

#include "quillantra/isolation/isolated_environment.h"
#include "quillantra/script/internal/script_testing.h"

namespace quillantra::testing {
namespace {

std::expected<std::shared_ptr<ScriptEnvironment>, std::string> makeIsolated(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink) {
  IsolationLimits limits;
  limits.cpuTime = timeLimit;
  // Room for the largest texts these tests hand back (a 200 MB string passes through three
  // forms in the runner); the limits themselves are tested on their own.
  limits.memoryMegabytes = 4096;
  // The script tests hand back texts of hundreds of megabytes and whole error messages, as
  // an unbounded Environment does; the bounds themselves are tested on their own.
  limits.effectBytes = std::uint64_t{1} << 30;
  limits.errorMessageBytes = std::uint64_t{1} << 30;
  // The in-process environment has no wall-clock limit; this one only guards against a hang
  // (sanitizer builds run the largest cases for many seconds).
  limits.wallClock = std::chrono::minutes(5);
  auto environment = IsolatedEnvironment::make(std::move(inputProvider), std::move(idExtractor),
                                               limits, RunnerOptions{}, std::move(diagnosticsSink));
  if (!environment) return std::unexpected(environment.error().describe());
  return std::shared_ptr<ScriptEnvironment>(std::move(*environment));
}

[[maybe_unused]] const bool registered = registerIsolatedMaker(makeIsolated);

}  // namespace
}  // namespace quillantra::testing
