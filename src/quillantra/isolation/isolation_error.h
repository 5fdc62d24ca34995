// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace quillantra {

// Why no isolated environment could be made: its runner program is missing.
struct IsolationError {
  // Where the runner was looked for.
  std::string message;

  // "isolation unavailable: " + message.
  [[nodiscard]] std::string describe() const { return "isolation unavailable: " + message; }
  bool operator==(const IsolationError&) const = default;
};

}  // namespace quillantra
