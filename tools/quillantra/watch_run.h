// SPDX-License-Identifier: MIT
#pragma once

// quillantra run --watch: the run again on every change of the plugin or of the notes.

#include <iosfwd>

#include "run_command.h"

namespace quillantra::tool {

// Runs the plugin as runPlugin does, then again after each change of a file in the plugin
// folder or the notes folder, printing each run below the last (nothing is cleared). Returns
// only when the folders cannot be watched (1); Ctrl+C ends it otherwise.
[[nodiscard]] int watchAndRun(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quillantra::tool
