// SPDX-License-Identifier: MIT
#pragma once

// quillantra run: runs one plugin against a notes folder and prints the effects it asks for.

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "quillantra/host/notes_folder_input_provider.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/run_diagnostics.h"

namespace quillantra::tool {

struct RunOptions {
  std::string folder;
  NotesFolderInputProvider::Options input;
  bool json = false;
  double timeoutSeconds = 10;  // 0: no limit
  bool isolated = false;        // run in the sandboxed runner process
  bool watch = false;           // run again on every change of the plugin or the notes
  std::uint64_t memoryLimitMegabytes = 1024;  // isolated runs; 0: no limit
  double wallLimitSeconds = 10;               // isolated runs; 0: no limit
};

// What one run of a plugin came to, before anything is printed.
struct PluginRun {
  // Why the plugin could not be run at all (loading, the notes, the engine), as the message
  // of an error line; when set, `result` means nothing.
  std::optional<std::string> failure;
  // The effects, or the script's error.
  std::expected<Effects, JavaScriptError> result = Effects{};
  // The script's console output and the warnings about its writes.
  RunDiagnostics diagnostics;
  // The warnings about the manifest, "manifest.json: ..." each.
  std::vector<std::string> manifestWarnings;
};

// Loads and runs the plugin as `options` say; prints nothing.
[[nodiscard]] PluginRun executePlugin(const RunOptions& options);

// Loads, runs and prints; returns the exit code (0, or 1 with an "error: " line on err).
// Warnings and console output go to err and change no exit code.
[[nodiscard]] int runPlugin(const RunOptions& options, std::ostream& out, std::ostream& err);

// {"textEffects": [{"insert": TEXT}], "fileEffects": [{"create": {"content": TEXT},
// "completion": RAW} | {"change": {"filename": NAME, "content": TEXT}, "completion": RAW}]}
[[nodiscard]] nlohmann::ordered_json effectsAsJson(const Effects& effects);

// One headed block per effect, the text or content below its head with its control characters
// other than line feed and tab escaped (see terminalBody).
[[nodiscard]] std::string effectsAsText(const Effects& effects);

}  // namespace quillantra::tool
