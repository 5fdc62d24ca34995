// SPDX-License-Identifier: MIT
#include "isolated_run.h"

#include "quillantra/isolation/isolated_environment.h"

namespace quillantra::tool {

// Runs one plugin's script in an isolated environment and returns its effects. The limits go into
// the environment, the environment makes a context from the manifest, and the context executes the
// script, so each step needs the one before it. If the environment or the context cannot be made,
// its description is wrapped in a JavaScriptError, and callers handle one error type.
std::expected<Effects, JavaScriptError> runIsolated(
    const Plugin& plugin, std::shared_ptr<InputProvider> provider,
    std::shared_ptr<ExtractsNoteID> extractor,
    std::optional<std::chrono::duration<double>> cpuLimit, const RunOptions& options,
    std::vector<std::string>& warnings, std::shared_ptr<DiagnosticsSink> sink) {
  IsolationLimits limits;
  limits.cpuTime = cpuLimit;
  limits.wallClock = std::chrono::duration<double>(options.wallLimitSeconds);
  limits.memoryMegabytes = options.memoryLimitMegabytes;
  RunnerOptions runners;
  runners.warmRunners = 0;  // one run: nothing to start ahead
  auto environment = IsolatedEnvironment::make(std::move(provider), std::move(extractor), limits,
                                               runners, std::move(sink));
  if (!environment) return std::unexpected(JavaScriptError{environment.error().describe()});
  auto context = (*environment)->context(plugin.manifest());
  if (!context) return std::unexpected(JavaScriptError{context.error().describe()});
  // Missing layers are a warning and do not stop the run. It is added before the script executes,
  // so it is there even when the script fails.
  if (const auto layers = (*environment)->layers()) {
    if (const auto missing = layers->missing(); !missing.empty()) {
      std::string names;
      for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
      warnings.push_back("the plugin runs isolated without these layers of the sandbox: " + names);
    }
  }
  auto effects = (*context)->execute(plugin.javaScript());
  return effects;
}

}  // namespace quillantra::tool
