// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/isolation/channel_error.h"

namespace quillantra {

// Why a runner gave no answer: it passed a limit and was stopped, it stopped by itself, or
// it wrote something that is no message.
struct RunnerFailure {
  enum class Kind { timeLimit, memoryLimit, stopped, malformed, cannotStart };
  Kind kind = Kind::stopped;
  std::string detail;

  [[nodiscard]] std::string describe() const;
  bool operator==(const RunnerFailure&) const = default;
};

}  // namespace quillantra
