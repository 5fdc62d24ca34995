// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/export.h"

namespace quillantra {

// The console method a script called.
enum class ConsoleLevel : std::uint8_t { log, info, warn, error, debug };

// "log", "info", "warn", "error", "debug".
[[nodiscard]] constexpr std::string_view rawValue(ConsoleLevel level) {
  switch (level) {
    case ConsoleLevel::log: return "log";
    case ConsoleLevel::info: return "info";
    case ConsoleLevel::warn: return "warn";
    case ConsoleLevel::error: return "error";
    case ConsoleLevel::debug: return "debug";
  }
  return "log";
}

// The level whose raw text is `text`; none for any other text.
[[nodiscard]] constexpr std::optional<ConsoleLevel> consoleLevelFromRawValue(
    std::string_view text) {
  for (ConsoleLevel level : {ConsoleLevel::log, ConsoleLevel::info, ConsoleLevel::warn,
                             ConsoleLevel::error, ConsoleLevel::debug}) {
    if (rawValue(level) == text) return level;
  }
  return std::nullopt;
}

// One call of console.log (or its siblings): the arguments as text, joined by spaces.
struct ConsoleLine {
  // The method called.
  ConsoleLevel level = ConsoleLevel::log;
  // Its arguments as text: strings as they are, arrays and plain objects as JSON.
  std::string text;
  bool operator==(const ConsoleLine&) const = default;
};

// What one run told its host besides its result: the script's console output and warnings
// about writes that had no effect. Never part of the run's Effects.
struct RunDiagnostics {
  // Longest console line kept, in bytes of UTF-8; a longer one is cut and ends in "…".
  static constexpr std::size_t kConsoleLineBytes = std::size_t{16} << 10;
  // Console text kept per run; past it one line "further console output dropped" ends it.
  static constexpr std::size_t kConsoleRunBytes = std::size_t{1} << 20;
  // Longest property name a warning quotes from the script, in bytes of UTF-8; a longer one is
  // cut and ends in "…", so that a script cannot make a warning line of any length.
  static constexpr std::size_t kWarningNameBytes = 64;

  // The console lines, in the order the script wrote them.
  std::vector<ConsoleLine> console;
  // One plain English line each, e.g. "output.insert.txt = … has no effect; ...".
  std::vector<std::string> warnings;

  bool operator==(const RunDiagnostics&) const = default;
};

// Where a host that asks for them receives each run's diagnostics. Called once per
// Context::execute, on the thread of the run, after the run ended (whether it succeeded or
// failed) and before execute returns. An exception thrown here is dropped.
class QUILLANTRA_EXPORT DiagnosticsSink {
 public:
  virtual ~DiagnosticsSink() = default;
  // One run's diagnostics.
  virtual void receive(const RunDiagnostics& diagnostics) = 0;
};

}  // namespace quillantra
