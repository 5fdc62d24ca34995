// SPDX-License-Identifier: MIT
#include "error_line.h"

#include <cstdio>

#include "terminal_text.h"

namespace quillantra::tool {

std::string errorLine(std::string_view message) { return "error: " + terminalLine(message) + "\n"; }

void printError(std::string_view message) {
  const std::string line = errorLine(message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quillantra::tool
