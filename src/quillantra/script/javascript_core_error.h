#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "quillantra/export.h"

namespace quillantra {

// Why no script context could be made.
struct QUILLANTRA_EXPORT JavaScriptCoreError {
  // The kinds of failure.
  enum class Kind {
    // The engine gave no context, or the host's input for it could not be gathered.
    cannotCreateContext,
  };
  // The kind of failure.
  Kind kind = Kind::cannotCreateContext;

  // The engine gave no context, or the host's input for it could not be gathered.
  [[nodiscard]] static JavaScriptCoreError cannotCreateContext() {
    return {Kind::cannotCreateContext};
  }

  // One line for logs.
  [[nodiscard]] std::string describe() const {
    return "cannotCreateContext: the JavaScript engine could not make a script context";
  }

  bool operator==(const JavaScriptCoreError&) const = default;
};

}  // namespace quillantra

template <>
struct std::hash<quillantra::JavaScriptCoreError> {
  std::size_t operator()(const quillantra::JavaScriptCoreError& error) const noexcept {
    return std::hash<int>{}(static_cast<int>(error.kind));
  }
};
