// SPDX-License-Identifier: MIT
#include "quillantra/script/environment.h"

#include <cmath>
#include <exception>
#include <string>

#include "quillantra/script/internal/input_gathering.h"
#include "quillantra/script/internal/js_context_group.h"
#include "quillantra/script/internal/js_group_lock.h"
#include "quillantra/script/internal/output_js_exports.h"
#include "quillantra/script/internal/promise_rejection_tracker.h"

namespace quillantra {

struct Environment::Engine {
  // Held by every use of the group, here and in its contexts (see js_group_lock.h).
  JSGroupLock groupLock;
  JSContextGroup group = JSContextGroup::create();
  std::unique_ptr<PromiseRejectionTracker> rejections;  // released before the group
  std::unique_ptr<PropertyDefiner> definer;             // likewise
};

std::shared_ptr<Environment> Environment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit) {
  return make(std::move(inputProvider), std::move(idExtractor), timeLimit, nullptr);
}

std::shared_ptr<Environment> Environment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink, OutputBounds bounds) {
  if (timeLimit && !(std::isfinite(timeLimit->count()) && timeLimit->count() > 0)) {
    timeLimit.reset();
  }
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
      engine_(std::make_unique<Engine>()) {
  const JSGroupLock::Hold hold = engine_->groupLock.hold();
  if (engine_->group) {
    engine_->rejections = std::make_unique<PromiseRejectionTracker>(engine_->group.get());
    engine_->definer = std::make_unique<PropertyDefiner>(engine_->group.get());
  }
}

// Contexts of the group may still run on other threads.
Environment::~Environment() {
  const JSGroupLock groupLock = engine_->groupLock;
  const JSGroupLock::Hold hold = groupLock.hold();
  engine_.reset();
}

std::expected<std::shared_ptr<Context>, JavaScriptCoreError> Environment::context(
    const Manifest& manifest) const {
  std::shared_ptr<Utils> utils = Utils::make(idExtractor_);
  auto input = gatherContextInput(manifest.input(), inputProvider_.get());
  if (!input) return std::unexpected(std::move(input).error());
  std::optional<double> seconds;
  if (timeLimit_) seconds = timeLimit_->count();
  if (!engine_->group || !engine_->rejections || !engine_->definer) {
    return std::unexpected(JavaScriptCoreError::cannotCreateContext());
  }
  return Context::make(std::move(*input), Output{manifest.output()}, std::move(utils),
                       engine_->group.get(), engine_->groupLock, *engine_->rejections,
                       *engine_->definer, seconds, diagnosticsSink_, bounds_);
}

}  // namespace quillantra
