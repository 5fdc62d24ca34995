// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "quillantra/script/run_diagnostics.h"
#include "quillantra/text/internal/unicode_text.h"  // cutToBytes, for the recorder's users too

namespace quillantra {

// Gathers one run's diagnostics within their bounds: console lines are cut at
// RunDiagnostics::kConsoleLineBytes, the run's console text stops at kConsoleRunBytes with one
// closing line, and a warning is kept once however often the script repeats its mistake.
class DiagnosticsRecorder {
 public:
  // The most distinct warnings kept per run.
  static constexpr std::size_t kMaxWarnings = 64;

  void console(ConsoleLevel level, std::string text);
  void warn(std::string message);

  [[nodiscard]] const RunDiagnostics& diagnostics() const { return diagnostics_; }

 private:
  RunDiagnostics diagnostics_;
  std::size_t consoleBytes_ = 0;
  bool consoleDropped_ = false;
};

}  // namespace quillantra
