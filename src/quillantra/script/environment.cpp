#include "quillantra/script/environment.h"

#include <cmath>
#include <exception>
#include <string>

namespace quillantra {

std::shared_ptr<Environment> Environment::make(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit) {
  if (timeLimit && !(std::isfinite(timeLimit->count()) && timeLimit->count() > 0)) {
    timeLimit.reset();
  }
  return std::shared_ptr<Environment>(
      new Environment(std::move(inputProvider), std::move(idExtractor), timeLimit));
}

Environment::Environment(std::shared_ptr<InputProvider> inputProvider,
                         std::shared_ptr<ExtractsNoteID> idExtractor,
                         std::optional<std::chrono::duration<double>> timeLimit)
    : inputProvider_(std::move(inputProvider)),
      idExtractor_(std::move(idExtractor)),
      timeLimit_(timeLimit),
      releaseHold_(groupLock_.deferred()),
      group_(JSContextGroup::create()) {
  const JSGroupLock::Hold hold = groupLock_.hold();
  if (group_) rejections_ = std::make_unique<PromiseRejectionTracker>(group_.get());
}

// The group and the rejection tracker are members declared after releaseHold_: they are
// released while it is held, as contexts of the group may still run on other threads.
Environment::~Environment() { releaseHold_.lock(); }

std::expected<std::shared_ptr<Context>, JavaScriptCoreError> Environment::context(
    const Manifest& manifest) const {
  std::shared_ptr<Utils> utils = Utils::make(idExtractor_);
  std::optional<Input> input;
  const Manifest::Input& declaration = manifest.input();
  if (declaration.notes().empty() && declaration.text().empty()) {
    input.emplace(std::nullopt, std::nullopt);
  } else {
    if (!inputProvider_) {
      return std::unexpected(JavaScriptCoreError::cannotCreateContext(
          "the manifest asks for input and the environment has no input provider"));
    }
    // The provider is the host's code; what it throws ends this context, and its message
    // is kept for the host's log.
    try {
      input.emplace(Input::gather(declaration, *inputProvider_));
    } catch (const std::exception& error) {
      return std::unexpected(JavaScriptCoreError::cannotCreateContext(
          std::string("the input provider failed: ") + error.what()));
    } catch (...) {
      return std::unexpected(JavaScriptCoreError::cannotCreateContext("the input provider failed"));
    }
  }
  std::optional<double> seconds;
  if (timeLimit_) seconds = timeLimit_->count();
  if (!group_ || !rejections_) return std::unexpected(JavaScriptCoreError::cannotCreateContext());
  return Context::make(std::move(*input), Output{manifest.output()}, std::move(utils), group_.get(),
                       groupLock_, *rejections_, seconds);
}

}  // namespace quillantra
