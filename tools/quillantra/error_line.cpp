// SPDX-License-Identifier: MIT
#include "error_line.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "terminal_text.h"

namespace quillantra::tool {

// Turns messages into single escaped error lines, which printError writes by length to standard
// error, while jsonQuoted separately prepares values that callers want to quote inside such a
// message.
std::string errorLine(std::string_view message) { return "error: " + terminalLine(message) + "\n"; }

void printError(std::string_view message) {
  const std::string line = errorLine(message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string jsonQuoted(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace);
}

}  // namespace quillantra::tool
