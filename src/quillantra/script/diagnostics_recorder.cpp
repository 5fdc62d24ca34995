// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/diagnostics_recorder.h"

#include <algorithm>

namespace quillantra {

void DiagnosticsRecorder::console(ConsoleLevel level, std::string text) {
  if (consoleDropped_) return;
  text = cutToBytes(std::move(text), RunDiagnostics::kConsoleLineBytes);
  // Each line counts with its line break, so that a flood of empty lines ends too.
  if (consoleBytes_ + text.size() + 1 > RunDiagnostics::kConsoleRunBytes) {
    consoleDropped_ = true;
    diagnostics_.console.push_back({ConsoleLevel::warn, "further console output dropped"});
    return;
  }
  consoleBytes_ += text.size() + 1;
  diagnostics_.console.push_back({level, std::move(text)});
}

void DiagnosticsRecorder::warn(std::string message) {
  auto& warnings = diagnostics_.warnings;
  if (warnings.size() >= kMaxWarnings) return;
  if (std::find(warnings.begin(), warnings.end(), message) != warnings.end()) return;
  warnings.push_back(std::move(message));
}

}  // namespace quillantra
