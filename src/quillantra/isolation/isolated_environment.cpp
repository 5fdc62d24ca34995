// SPDX-License-Identifier: MIT
#include "quillantra/isolation/isolated_environment.h"

#include <cmath>

#include "quillantra/isolation/runner_location.h"
#include "quillantra/isolation/runner_pool.h"
#include "quillantra/script/input_gathering.h"

namespace quillantra {

std::expected<std::shared_ptr<IsolatedEnvironment>, IsolationError> IsolatedEnvironment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    IsolationLimits limits, RunnerOptions options) {
  auto path = findRunner(options.runnerPath);
  if (!path) return std::unexpected(IsolationError{std::move(path).error()});
  if (limits.cpuTime && !(std::isfinite(limits.cpuTime->count()) && limits.cpuTime->count() > 0)) {
    limits.cpuTime.reset();
  }
  RunnerProcess::Settings settings;
  settings.path = std::move(*path);
  settings.memoryLimitBytes = limits.memoryMegabytes == 0
                                  ? std::numeric_limits<std::uint64_t>::max() / 4
                                  : limits.memoryMegabytes << 20;
  auto pool = RunnerPool::make(std::move(settings), options.warmRunners,
                               std::max(1, options.contextsPerRunner));
  if (!pool) return std::unexpected(IsolationError{pool.error().describe()});
  return std::shared_ptr<IsolatedEnvironment>(new IsolatedEnvironment(
      std::move(inputProvider), std::move(idExtractor), limits, std::move(*pool)));
}

IsolatedEnvironment::IsolatedEnvironment(std::shared_ptr<InputProvider> inputProvider,
                                         std::shared_ptr<ExtractsNoteID> idExtractor,
                                         IsolationLimits limits, std::shared_ptr<RunnerPool> pool)
    : inputProvider_(std::move(inputProvider)),
      idExtractor_(std::move(idExtractor)),
      limits_(limits),
      pool_(std::move(pool)) {}

const std::string& IsolatedEnvironment::runnerPath() const { return pool_->settings().path; }

std::expected<std::shared_ptr<IsolatedContext>, JavaScriptCoreError> IsolatedEnvironment::context(
    const Manifest& manifest) const {
  auto input = gatherContextInput(manifest.input(), inputProvider_.get());
  if (!input) return std::unexpected(std::move(input).error());
  auto context = std::shared_ptr<IsolatedContext>(new IsolatedContext(
      std::move(*input), EnvironmentOutput{manifest.output()}, idExtractor_, pool_, limits_));
  if (auto opened = context->openRunner(); !opened) {
    return std::unexpected(JavaScriptCoreError::cannotCreateContext(opened.error().describe()));
  }
  return context;
}

}  // namespace quillantra
