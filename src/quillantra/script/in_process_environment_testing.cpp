// SPDX-License-Identifier: MIT
// The script tests of this module run in the host's process.

#include "quillantra/script/internal/script_testing.h"

namespace quillantra::testing {

std::shared_ptr<ScriptEnvironment> makeEnvironment(
    std::shared_ptr<InputProvider> inputProvider, std::shared_ptr<ExtractsNoteID> idExtractor,
    std::optional<std::chrono::duration<double>> timeLimit,
    std::shared_ptr<DiagnosticsSink> diagnosticsSink) {
  return Environment::make(std::move(inputProvider), std::move(idExtractor), timeLimit,
                           std::move(diagnosticsSink));
}

bool runsIsolated() { return false; }

}  // namespace quillantra::testing
