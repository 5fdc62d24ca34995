// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "quillantra/export.h"
#include "quillantra/plugin/javascript.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/environment_input.h"
#include "quillantra/script/environment_output.h"
#include "quillantra/script/javascript_core_error.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/output_bounds.h"
#include "quillantra/script/run_diagnostics.h"
#include "quillantra/script/script_context.h"
#include "quillantra/script/utils.h"

// The engine's handle type, named here so that this header needs no engine header.
struct OpaqueJSContext;

namespace quillantra {

class DiagnosticsRecorder;
class EngineGroup;
class NoteSource;
struct ScriptRunState;

// One plugin's script context: its gathered input, its output declaration, its utils and a
// JavaScript context of its own. Obtained from Environment::context. Scripts' own globals
// stay in the context from one run to the next.
class QUILLANTRA_EXPORT Context final : public ScriptContext {
 public:
  // \cond INTERNAL
  // Makes a new, empty engine context in `engine`'s group. `timeLimitSeconds` bounds each
  // run. Everything the context does in the engine, from its making to its release, holds
  // the group's lock. `noteSource`, when given, stands in for the input's notes: every run
  // reads them from it afresh. Used by Environment and the runner; not exported.
  [[nodiscard]] QUILLANTRA_HIDDEN static std::expected<std::shared_ptr<Context>,
                                                       JavaScriptCoreError>
  make(EnvironmentInput input, EnvironmentOutput output, std::shared_ptr<Utils> utils,
       const EngineGroup& engine, std::optional<double> timeLimitSeconds = {},
       std::shared_ptr<DiagnosticsSink> diagnosticsSink = nullptr, OutputBounds bounds = {},
       std::shared_ptr<const NoteSource> noteSource = nullptr);
  // \endcond

  QUILLANTRA_EXPORT ~Context() override;

  // The host data gathered when the context was made.
  [[nodiscard]] const EnvironmentInput& input() const override { return input_; }
  // The plugin's output declaration.
  [[nodiscard]] const EnvironmentOutput& output() const override { return output_; }
  // The script's `utils` helpers.
  [[nodiscard]] const std::shared_ptr<Utils>& utils() const { return utils_; }

  // Installs fresh "input", "output" and "utils" globals, evaluates the script and returns
  // what it wrote, or why it failed. Runs on one context are serialised; a host callback
  // that runs a script on the context already running fails that inner run.
  [[nodiscard]] QUILLANTRA_EXPORT std::expected<Effects, JavaScriptError> execute(
      const JavaScript& javaScript) override;

  // Stops the run in progress the way the time limit does, at the engine's next check (within
  // a few milliseconds of the script's own time). A host callback that is running finishes
  // first; a chain of short promise jobs, which the time limit does not reach either, runs on.
  QUILLANTRA_EXPORT void cancel() override;

  // Makes this a context for one run, for hosts that run a script once (the command-line
  // tool): its run frees the notes' texts batch by batch as soon as the engine holds its own
  // copies, so that a large input is never held twice. After that run, input() has no notes
  // and a further execute fails. Call it before the run.
  QUILLANTRA_EXPORT void runOnlyOnce() override;

 private:
  // The engine context and the handles that live in it (context.cpp).
  struct Engine;

  QUILLANTRA_HIDDEN Context(EnvironmentInput input, EnvironmentOutput output,
                            std::shared_ptr<Utils> utils, std::unique_ptr<Engine> engine,
                            std::optional<double> timeLimitSeconds,
                            std::shared_ptr<DiagnosticsSink> diagnosticsSink);

  [[nodiscard]] QUILLANTRA_HIDDEN std::expected<Effects, JavaScriptError> run(
      const JavaScript& javaScript, DiagnosticsRecorder* diagnostics);
  QUILLANTRA_HIDDEN void releaseInput(OpaqueJSContext* context);
  // Why the engine stopped the run, if it did: the time limit or a cancel.
  [[nodiscard]] QUILLANTRA_HIDDEN std::optional<JavaScriptError> stopOf(
      const ScriptRunState& state) const;

  // Note text from which a run's input counts as large.
  static constexpr std::size_t kLargeInputBytes = std::size_t{32} << 20;
  // Note text from which the garbage of a run's input is collected when the run ends.
  static constexpr std::size_t kCollectedInputBytes = std::size_t{1} << 20;

  EnvironmentInput input_;
  EnvironmentOutput output_;
  std::shared_ptr<Utils> utils_;
  std::optional<double> timeLimitSeconds_;
  std::shared_ptr<DiagnosticsSink> diagnosticsSink_;
  OutputBounds bounds_;
  std::shared_ptr<const NoteSource> noteSource_;
  std::size_t inputBytes_ = 0;
  std::atomic<bool> runsOnce_{false};
  bool hasRun_ = false;  // under runMutex_
  std::unique_ptr<Engine> engine_;
  std::mutex runMutex_;
  std::atomic<std::thread::id> runningThread_{};
  // Set by cancel; taken by the run it reaches, or by the next run when none is in progress.
  std::atomic<bool> cancelRequested_ = false;
};

}  // namespace quillantra
