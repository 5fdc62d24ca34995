// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace quillantra {

// Arms the group's watchdog: an evaluation (and each promise job) that uses more than
// `seconds` of CPU time is stopped, and the current ScriptRunState is marked timed out.
// Set anew before every run: the engine does not call the watchdog again once it declined
// to stop a script.
void armExecutionTimeLimit(JSContextGroupRef group, double seconds);

// Removes the watchdog.
void clearExecutionTimeLimit(JSContextGroupRef group);

}  // namespace quillantra
