// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace quillantra {

// Why bytes read from a runner's channel are no valid message.
struct ChannelError {
  std::string message;

  // "malformed channel data: " + message.
  [[nodiscard]] std::string describe() const { return "malformed channel data: " + message; }
  bool operator==(const ChannelError&) const = default;
};

}  // namespace quillantra
