// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/input_gathering.h"

#include <exception>
#include <string>

namespace quillantra {

std::expected<EnvironmentInput, JavaScriptCoreError> gatherContextInput(
    const Manifest::Input& declaration, InputProvider* provider) {
  if (declaration.notes().empty() && declaration.text().empty()) {
    return EnvironmentInput(std::nullopt, std::nullopt);
  }
  if (!provider) {
    return std::unexpected(JavaScriptCoreError::cannotCreateContext(
        "the manifest asks for input and the environment has no input provider"));
  }
  // The provider is the host's code; what it throws ends this context, and its message is
  // kept for the host's log.
  try {
    return EnvironmentInput::gather(declaration, *provider);
  } catch (const std::exception& error) {
    return std::unexpected(JavaScriptCoreError::cannotCreateContext(
        std::string("the input provider failed: ") + error.what()));
  } catch (...) {
    return std::unexpected(JavaScriptCoreError::cannotCreateContext("the input provider failed"));
  }
}

}  // namespace quillantra
