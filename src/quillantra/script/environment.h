// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/script/context.h"
#include "quillantra/script/environment_input.h"
#include "quillantra/script/environment_output.h"
#include "quillantra/script/extracts_note_id.h"
#include "quillantra/script/input_provider.h"
#include "quillantra/script/javascript_core_error.h"
#include "quillantra/script/output_bounds.h"
#include "quillantra/script/run_diagnostics.h"
#include "quillantra/script/script_environment.h"

namespace quillantra {

class EngineGroup;

// The host's entry to running plugins: its input provider, its note identifier extractor
// and one engine context group in which every context it makes lives. Contexts of one
// environment share the group's heap but no objects or globals; the engine runs them one at
// a time, while contexts of different environments run in parallel.
class QUILLANTRA_EXPORT Environment final : public ScriptEnvironment {
 public:
  // The host data one context hands its scripts.
  using Input = EnvironmentInput;
  // The output declaration one context collects by.
  using Output = EnvironmentOutput;

  // `timeLimit` bounds the CPU time of each run, its promise jobs included; a run that
  // exceeds it is stopped and fails (except a chain of jobs that each end within the engine's
  // 10 ms watch, which the engine cannot stop: see Context::cancel). No limit when absent,
  // zero, negative or not finite.
  [[nodiscard]] QUILLANTRA_EXPORT static std::shared_ptr<Environment> make(
      std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
      std::optional<std::chrono::duration<double>> timeLimit = {});
  // The same, with a sink that receives each run's console output and warnings (see
  // RunDiagnostics). Only then are the scripts' console methods routed anywhere. `bounds`
  // bound what a run hands back; by default none: effects of any size, and an error's
  // message exactly the thrown value's string form. (The sink may be null.)
  [[nodiscard]] QUILLANTRA_EXPORT static std::shared_ptr<Environment> make(
      std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
      std::optional<std::chrono::duration<double>> timeLimit,
      std::shared_ptr<DiagnosticsSink> diagnosticsSink, OutputBounds bounds = {});

  QUILLANTRA_EXPORT ~Environment() override;

  // The bounds of what each run hands back.
  [[nodiscard]] const OutputBounds& outputBounds() const { return bounds_; }
  // The host's provider of notes and text.
  [[nodiscard]] const std::shared_ptr<InputProvider>& inputProvider() const {
    return inputProvider_;
  }
  // The host's note identifier extractor.
  [[nodiscard]] const std::shared_ptr<ExtractsNoteID>& idExtractor() const { return idExtractor_; }
  // The CPU-time limit of each run; none when runs are unbounded.
  [[nodiscard]] std::optional<std::chrono::duration<double>> timeLimit() const {
    return timeLimit_;
  }

  // Where each run's diagnostics go; null when the host asked for none.
  [[nodiscard]] const std::shared_ptr<DiagnosticsSink>& diagnosticsSink() const {
    return diagnosticsSink_;
  }

  // Gathers the input the manifest asks for (calling the provider now) and makes a context
  // for it. Fails when the engine gives no context, and also when the provider throws or
  // is missing while the manifest asks for input: no context can then be made for it.
  [[nodiscard]] QUILLANTRA_EXPORT std::expected<std::shared_ptr<Context>, JavaScriptCoreError>
  context(const Manifest& manifest) const;
  // The same context, as the run interface has it.
  [[nodiscard]] QUILLANTRA_EXPORT std::expected<std::shared_ptr<ScriptContext>, JavaScriptCoreError>
  scriptContext(const Manifest& manifest) const override;

 private:
  QUILLANTRA_HIDDEN Environment(std::shared_ptr<InputProvider> inputProvider,
                                std::shared_ptr<ExtractsNoteID> idExtractor,
                                std::optional<std::chrono::duration<double>> timeLimit,
                                std::shared_ptr<DiagnosticsSink> diagnosticsSink);

  std::shared_ptr<InputProvider> inputProvider_;
  std::shared_ptr<ExtractsNoteID> idExtractor_;
  std::optional<std::chrono::duration<double>> timeLimit_;
  std::shared_ptr<DiagnosticsSink> diagnosticsSink_;
  OutputBounds bounds_;
  // The engine context group that every context of the environment lives in.
  std::unique_ptr<EngineGroup> engine_;
};

}  // namespace quillantra
