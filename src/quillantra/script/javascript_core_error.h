// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "quillantra/export.h"

namespace quillantra {

// Why no script context could be made. `detail` only adds to the description (what the
// host's input provider reported, say); errors of one kind are equal whatever their detail.
struct QUILLANTRA_EXPORT JavaScriptCoreError {
  // The kinds of failure.
  enum class Kind {
    // The engine gave no context, or the host's input for it could not be gathered.
    cannotCreateContext,
  };
  // The kind of failure.
  Kind kind = Kind::cannotCreateContext;
  std::string detail;

  // The engine gave no context, or the host's input for it could not be gathered; `detail`
  // says more when there is more to say.
  [[nodiscard]] static JavaScriptCoreError cannotCreateContext(std::string detail = {}) {
    return {Kind::cannotCreateContext, std::move(detail)};
  }

  // One line for logs.
  [[nodiscard]] std::string describe() const {
    std::string text = "cannotCreateContext: the JavaScript engine could not make a script context";
    if (!detail.empty()) text += ": " + detail;
    return text;
  }

  bool operator==(const JavaScriptCoreError& other) const { return kind == other.kind; }
};

}  // namespace quillantra

template <>
struct std::hash<quillantra::JavaScriptCoreError> {
  std::size_t operator()(const quillantra::JavaScriptCoreError& error) const noexcept {
    return std::hash<int>{}(static_cast<int>(error.kind));
  }
};
