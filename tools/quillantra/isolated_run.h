// SPDX-License-Identifier: MIT
#pragma once

// quillantra run --isolated: the run in a runner process.

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillantra/plugin/plugin.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/extracts_note_id.h"
#include "quillantra/script/input_provider.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/run_diagnostics.h"
#include "run_command.h"

namespace quillantra::tool {

// The plugin's effects, or why there are none (the script's error with its place). Layers
// of the sandbox not in force are one warning in `warnings`; the run's console output and
// warnings go to `sink`.
[[nodiscard]] std::expected<Effects, JavaScriptError> runIsolated(
    const Plugin& plugin, std::shared_ptr<InputProvider> provider,
    std::shared_ptr<ExtractsNoteID> extractor,
    std::optional<std::chrono::duration<double>> cpuLimit, const RunOptions& options,
    std::vector<std::string>& warnings, std::shared_ptr<DiagnosticsSink> sink);

}  // namespace quillantra::tool
