// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <thread>

#include "quillantra/export.h"
#include "quillantra/isolation/isolation_limits.h"
#include "quillantra/plugin/javascript.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/environment_input.h"
#include "quillantra/script/environment_output.h"
#include "quillantra/script/extracts_note_id.h"
#include "quillantra/script/javascript_core_error.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/run_diagnostics.h"
#include "quillantra/script/script_context.h"

namespace quillantra {

class RunnerPool;
class RunnerProcess;
struct RunnerFailure;
namespace channel {
struct Extracted;
}

// A plugin's context whose engine context lives in a runner process: the input gathered in
// the host, the output declaration, and the runner that holds the script's own globals
// from one run to the next. Obtained from IsolatedEnvironment::context.
class QUILLANTRA_EXPORT IsolatedContext final : public ScriptContext {
 public:
  QUILLANTRA_EXPORT ~IsolatedContext() override;

  // The input gathered in the host when the context was made.
  [[nodiscard]] const EnvironmentInput& input() const override { return input_; }
  // The manifest's output declaration.
  [[nodiscard]] const EnvironmentOutput& output() const override { return output_; }

  // Runs the script in the runner and returns what it wrote, or why it failed; the same
  // answer an in-process run gives, plus the wall-clock and memory limits. The
  // environment's diagnostics sink, if any, receives the run's console output and warnings
  // as in process (nothing of a run whose runner was lost). A run that
  // passed a limit or lost its runner leaves the context usable: the next run gets a
  // fresh runner (without the globals earlier runs defined).
  [[nodiscard]] QUILLANTRA_EXPORT std::expected<Effects, JavaScriptError> execute(
      const JavaScript& javaScript) override;

  // Ends the run in progress from any thread: its runner is killed, and execute returns
  // "the run was cancelled" with nothing the script wrote. A cancel that arrives while no run
  // is in progress ends the next run as soon as it starts, so a host that cancels before its
  // worker thread reached execute loses nothing to the race.
  QUILLANTRA_EXPORT void cancel() override;

  // Makes this a context for one run, as Context::runOnlyOnce does in process. (The runner
  // reads shared notes from their file for every run and holds none of them anyway; notes
  // sent in the message, where no such file can be made, it frees batch by batch as its
  // engine takes them.) After that run, input() has no notes and a further execute fails.
  // Call it before the run.
  QUILLANTRA_EXPORT void runOnlyOnce() override;

 private:
  friend class IsolatedEnvironment;
  QUILLANTRA_HIDDEN IsolatedContext(EnvironmentInput input, EnvironmentOutput output,
                                    std::shared_ptr<ExtractsNoteID> idExtractor,
                                    std::shared_ptr<RunnerPool> pool, IsolationLimits limits,
                                    std::shared_ptr<DiagnosticsSink> diagnosticsSink);

  [[nodiscard]] QUILLANTRA_HIDDEN std::expected<void, RunnerFailure> openRunner();
  // The run itself; `diagnostics` receives what the runner sent of the run's console and
  // warnings.
  [[nodiscard]] QUILLANTRA_HIDDEN std::expected<Effects, JavaScriptError> run(
      const JavaScript& javaScript, RunDiagnostics& diagnostics);
  [[nodiscard]] QUILLANTRA_HIDDEN channel::Extracted extract(const std::string& text) const;
  [[nodiscard]] QUILLANTRA_HIDDEN JavaScriptError errorOf(const RunnerFailure& failure) const;
  QUILLANTRA_HIDDEN void releaseRunner();
  // Forgets the run's runner for cancel; true when a cancel reached the run.
  QUILLANTRA_HIDDEN bool endCancellable();

  EnvironmentInput input_;
  EnvironmentOutput output_;
  std::shared_ptr<ExtractsNoteID> idExtractor_;
  std::shared_ptr<RunnerPool> pool_;
  IsolationLimits limits_;
  std::shared_ptr<DiagnosticsSink> diagnosticsSink_;
  std::unique_ptr<RunnerProcess> runner_;
  std::mutex runMutex_;
  bool runsOnce_ = false;  // guarded by runMutex_, as is hasRun_
  bool hasRun_ = false;
  // The runner of the run in progress and a cancel waiting for it, guarded by cancelMutex_.
  std::mutex cancelMutex_;
  RunnerProcess* running_ = nullptr;
  bool cancelled_ = false;
  std::atomic<std::thread::id> runningThread_{};
};

}  // namespace quillantra
