// SPDX-License-Identifier: MIT
#include "error_line.h"

#include <cstdio>

#include "quillantra/decoding/decoding_error.h"

namespace quillantra::tool {

std::string errorLine(std::string_view message) { return "error: " + singleLine(message) + "\n"; }

void printError(std::string_view message) {
  const std::string line = errorLine(message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quillantra::tool
