#pragma once

#include <string>

namespace quillantra {

// Why no isolated environment could be made: its runner program is missing.
struct IsolationError {
  std::string message;

  [[nodiscard]] std::string describe() const { return "isolation unavailable: " + message; }
  bool operator==(const IsolationError&) const = default;
};

}  // namespace quillantra
