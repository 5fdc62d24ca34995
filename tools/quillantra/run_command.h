// SPDX-License-Identifier: MIT
#pragma once

// quillantra run: runs one plugin against a notes folder and prints the effects it asks for.

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "quillantra/host/notes_folder_input_provider.h"
#include "quillantra/script/effects.h"

namespace quillantra::tool {

struct RunOptions {
  std::string folder;
  NotesFolderInputProvider::Options input;
  bool json = false;
  double timeoutSeconds = 10;  // 0: no limit
  bool isolated = false;        // run in the sandboxed runner process
  std::uint64_t memoryLimitMegabytes = 1024;  // isolated runs; 0: no limit
  double wallLimitSeconds = 10;               // isolated runs; 0: no limit
};

// Loads, runs and prints; returns the exit code (0, or 1 with an "error: " line on err).
[[nodiscard]] int runPlugin(const RunOptions& options, std::ostream& out, std::ostream& err);

// {"textEffects": [{"insert": TEXT}], "fileEffects": [{"create": {"content": TEXT},
// "completion": RAW} | {"change": {"filename": NAME, "content": TEXT}, "completion": RAW}]}
[[nodiscard]] nlohmann::ordered_json effectsAsJson(const Effects& effects);

// One headed block per effect, the text or content below its head with its control characters
// other than line feed and tab escaped (see terminalBody).
[[nodiscard]] std::string effectsAsText(const Effects& effects);

}  // namespace quillantra::tool
