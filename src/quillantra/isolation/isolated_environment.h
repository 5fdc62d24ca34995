// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/isolation/isolated_context.h"
#include "quillantra/isolation/isolation_error.h"
#include "quillantra/isolation/isolation_layers.h"
#include "quillantra/isolation/isolation_limits.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/script/extracts_note_id.h"
#include "quillantra/script/input_provider.h"
#include "quillantra/script/javascript_core_error.h"
#include "quillantra/script/script_environment.h"

namespace quillantra {

// Runs plugins as Environment does, each context's scripts in a sandboxed runner process
// bounded in wall-clock time and memory as well as CPU time. The input is gathered in the
// host's process, exactly as Environment gathers it; the extractor is called in the host.
class QUILLANTRA_EXPORT IsolatedEnvironment final : public ScriptEnvironment {
 public:
  // Fails when no runner program is found, and when runners are started warm and the first
  // speaks another version of the channel protocol than this library (another build's).
  [[nodiscard]] QUILLANTRA_EXPORT static std::expected<std::shared_ptr<IsolatedEnvironment>,
                                                       IsolationError>
  make(std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
       IsolationLimits limits = {}, RunnerOptions options = {});
  // The same, with a sink that receives each run's console output and warnings, bounded as
  // in process (see RunDiagnostics); only then are the scripts' console methods routed
  // anywhere. (The sink may be null.)
  [[nodiscard]] QUILLANTRA_EXPORT static std::expected<std::shared_ptr<IsolatedEnvironment>,
                                                       IsolationError>
  make(std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
       IsolationLimits limits, RunnerOptions options,
       std::shared_ptr<DiagnosticsSink> diagnosticsSink);

  // The runner program that make would start with these options, or why there is none (the
  // places looked at): for a host that offers isolated runs only where they can start.
  [[nodiscard]] QUILLANTRA_EXPORT static std::expected<std::string, IsolationError> locateRunner(
      const RunnerOptions& options = {});

  QUILLANTRA_EXPORT ~IsolatedEnvironment() override;

  // The host's provider, asked when a context is made.
  [[nodiscard]] const std::shared_ptr<InputProvider>& inputProvider() const {
    return inputProvider_;
  }
  // The host's extractor, called in the host when a script asks.
  [[nodiscard]] const std::shared_ptr<ExtractsNoteID>& idExtractor() const { return idExtractor_; }
  // The bounds of every run.
  [[nodiscard]] const IsolationLimits& limits() const { return limits_; }
  // The sandbox's layers in force around its runners, as the latest runner reported them:
  // known once a runner has started (after make, when runners are started warm; else after
  // the first context). A host may warn when one is missing; the library itself logs nothing.
  [[nodiscard]] QUILLANTRA_EXPORT std::optional<IsolationLayers> layers() const;
  // The runner program in use.
  [[nodiscard]] QUILLANTRA_EXPORT const std::string& runnerPath() const;

  // Gathers the input the manifest asks for (calling the provider now), then opens a
  // context for it in a runner. Fails as Environment::context does, and also when no
  // runner can be started.
  [[nodiscard]] QUILLANTRA_EXPORT
      std::expected<std::shared_ptr<IsolatedContext>, JavaScriptCoreError>
      context(const Manifest& manifest) const;
  // The same context, as the run interface has it.
  [[nodiscard]] QUILLANTRA_EXPORT std::expected<std::shared_ptr<ScriptContext>, JavaScriptCoreError>
  scriptContext(const Manifest& manifest) const override;

 private:
  QUILLANTRA_HIDDEN IsolatedEnvironment(std::shared_ptr<InputProvider> inputProvider,
                                        std::shared_ptr<ExtractsNoteID> idExtractor,
                                        IsolationLimits limits, std::shared_ptr<RunnerPool> pool,
                                        std::shared_ptr<DiagnosticsSink> diagnosticsSink);

  std::shared_ptr<InputProvider> inputProvider_;
  std::shared_ptr<ExtractsNoteID> idExtractor_;
  IsolationLimits limits_;
  std::shared_ptr<RunnerPool> pool_;
  std::shared_ptr<DiagnosticsSink> diagnosticsSink_;
};

}  // namespace quillantra
