// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace quillantra {

// The thread's CPU time so far, in seconds: the clock a run's time limit counts.
[[nodiscard]] double threadCpuSeconds();

// Arms the group's watchdog for the current ScriptRunState: every few milliseconds of CPU time
// it stops the evaluation (and each promise job) once the run's time limit has passed, marking
// the run timed out, or once the run's cancel request is set, marking it cancelled. Set anew
// before every run: the engine does not call the watchdog again once it declined to stop a
// script.
void armExecutionTimeLimit(JSContextGroupRef group);

// Removes the watchdog.
void clearExecutionTimeLimit(JSContextGroupRef group);

}  // namespace quillantra
