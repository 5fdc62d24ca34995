// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/isolation/internal/channel_error.h"

namespace quillantra {

// Why a runner gave no answer: it passed a limit and was stopped, it stopped by itself, it
// wrote something that is no message, or it is another build's and speaks another version
// of the channel's messages (detail: the version it speaks).
struct RunnerFailure {
  enum class Kind { timeLimit, memoryLimit, stopped, malformed, cannotStart, otherProtocol };
  Kind kind = Kind::stopped;
  std::string detail;

  [[nodiscard]] std::string describe() const;
  bool operator==(const RunnerFailure&) const = default;
};

}  // namespace quillantra
