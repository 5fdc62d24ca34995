// SPDX-License-Identifier: MIT
#include "quillantra/script/environment.h"

#include <cmath>
#include <exception>
#include <string>

#include "quillantra/base/internal/try.h"
#include "quillantra/script/internal/engine_group.h"
#include "quillantra/script/internal/input_gathering.h"

namespace quillantra {

// Turns a host's settings into contexts for plugin runs. An environment keeps the provider,
// extractor, limit, sink, bounds and one engine group; each call for a context gathers input anew
// and hands the rest on.
std::shared_ptr<Environment> Environment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit) {
  // The fourth argument selects the other overload, whose bounds then take their default; with
  // three arguments this would call itself.
  return make(std::move(inputProvider), std::move(idExtractor), timeLimit, nullptr);
}

std::shared_ptr<Environment> Environment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink, OutputBounds bounds) {
  // A limit of 0, -1, NaN or infinity is dropped here, so later code meets either no limit or a
  // finite positive one.
  if (timeLimit && !(std::isfinite(timeLimit->count()) && timeLimit->count() > 0)) {
    timeLimit.reset();
  }
  // The constructor is private, so std::make_shared could not call it.
  auto environment = std::shared_ptr<Environment>(
      new Environment(std::move(inputProvider), std::move(idExtractor), timeLimit,
                      std::move(diagnosticsSink)));
  environment->bounds_ = bounds;
  return environment;
}

Environment::Environment(std::shared_ptr<InputProvider> inputProvider,
                         std::shared_ptr<ExtractsNoteID> idExtractor,
                         std::optional<std::chrono::duration<double>> timeLimit,
                         std::shared_ptr<DiagnosticsSink> diagnosticsSink)
    : inputProvider_(std::move(inputProvider)),
      idExtractor_(std::move(idExtractor)),
      timeLimit_(timeLimit),
      diagnosticsSink_(std::move(diagnosticsSink)),
      engine_(std::make_unique<EngineGroup>()) {}

// Defined here because the header only declares EngineGroup, and destroying the unique_ptr needs
// the complete type.
Environment::~Environment() = default;

std::expected<std::shared_ptr<Context>, JavaScriptCoreError> Environment::context(
    const Manifest& manifest) const {
  std::shared_ptr<Utils> utils = Utils::make(idExtractor_);
  // A failed gathering returns its error here, before any context is made.
  EnvironmentInput input =
      QUILLANTRA_TRY(gatherContextInput(manifest.input(), inputProvider_.get()));
  std::optional<double> seconds;
  if (timeLimit_) seconds = timeLimit_->count();
  return Context::make(std::move(input), Output{manifest.output()}, std::move(utils), *engine_,
                       seconds, diagnosticsSink_, bounds_);
}

std::expected<std::shared_ptr<ScriptContext>, JavaScriptCoreError> Environment::scriptContext(
    const Manifest& manifest) const {
  // Unwraps the result to convert the pointer to its base type; an error passes through.
  return std::shared_ptr<ScriptContext>(QUILLANTRA_TRY(context(manifest)));
}

}  // namespace quillantra
