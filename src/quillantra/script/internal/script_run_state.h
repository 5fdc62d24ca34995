// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "quillantra/script/javascript_error.h"

struct OpaqueJSContextGroup;

namespace quillantra {

class DiagnosticsRecorder;

// What the engine's hooks learn while one run is evaluated. The hooks are called on the
// thread that evaluates, so the run in progress is found through a thread-local pointer.
struct ScriptRunState {
  // What the watchdog checks (execution_time_limit.h): the run's CPU-time budget in seconds,
  // counted from `startCpuSeconds` (none when unbounded), and the host's cancel request.
  std::optional<double> timeLimitSeconds;
  const OpaqueJSContextGroup* group = nullptr;  // the group the run evaluates in
  double startCpuSeconds = 0;
  const std::atomic<bool>* cancelRequest = nullptr;
  // Why the watchdog stopped the run.
  bool timedOut = false;
  bool cancelled = false;
  // The first promise rejection that no handler took: the reason's string form, and where
  // it was raised when the reason is an error.
  std::optional<JavaScriptError> unhandledRejection;
  // Where console output and warnings go; null when the host asked for none.
  DiagnosticsRecorder* diagnostics = nullptr;

  // The run in progress on this thread, if any.
  [[nodiscard]] static ScriptRunState* current();

  // Makes `state` the current run for the scope's lifetime (restoring the outer one, so a
  // host callback may itself run a script).
  class Scope {
   public:
    explicit Scope(ScriptRunState& state);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    ScriptRunState* outer_;
  };
};

}  // namespace quillantra
