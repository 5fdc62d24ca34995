// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "quillantra/export.h"

namespace quillantra {

// Why a script run failed: the string form of the exception that ended the script, or a
// fixed text saying why the run could not complete. When the engine knows where the
// exception was raised, it also carries that place in main.js and the stack text.
struct QUILLANTRA_EXPORT JavaScriptError {
  // The name scripts are evaluated under, which places and stacks refer to.
  static constexpr const char* kSourceName = "main.js";

  JavaScriptError() = default;
  // An error with a message and no place.
  // NOLINTNEXTLINE(google-explicit-constructor): a message is an error
  JavaScriptError(std::string message) : message(std::move(message)) {}
  // An error with everything the engine told of it.
  JavaScriptError(std::string message, std::optional<std::int64_t> line,
                  std::optional<std::int64_t> column, std::optional<std::string> stack)
      : message(std::move(message)), line(line), column(column), stack(std::move(stack)) {}

  // The script's exception as text, or why the run failed.
  std::string message;
  // The line (from 1) and column in main.js where the exception was raised, when known.
  std::optional<std::int64_t> line;
  // The column (from 1) of that place, when known; never without a line.
  std::optional<std::int64_t> column;
  // The engine's stack text: one frame a line, innermost first, e.g. "f@main.js:2:18".
  std::optional<std::string> stack;

  // "main.js:4:10", "main.js:4" without a column; empty when the line is unknown.
  [[nodiscard]] std::string place() const {
    if (!line) return {};
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on the chained form at -O3.
    std::string out(kSourceName);
    out.append(":").append(std::to_string(*line));
    if (column) out.append(":").append(std::to_string(*column));
    return out;
  }

  // "JavaScript error: " + message, with the place before the message when it is known.
  [[nodiscard]] std::string describe() const {
    const std::string where = place();
    return "JavaScript error: " + (where.empty() ? message : where + ": " + message);
  }

  // Errors are the same when their messages are: the place and stack describe where one
  // surfaced, not what it is.
  bool operator==(const JavaScriptError& other) const { return message == other.message; }
};

}  // namespace quillantra
