// SPDX-License-Identifier: MIT
#pragma once

namespace quillantra {

// Switches the engine to polling traps (and one garbage-marking thread), once per process,
// before it makes its first virtual machine. The time limit depends on it: with the default
// signal-based traps, optimised code that was stopped once at the limit (a thrown value's
// toString, which the engine itself runs while reporting the exception, a function an earlier
// run left behind) is not stopped again the next time it runs, and the run never ends. Applied
// when the engine library is opened (engine_library.h), before this library can make a virtual
// machine; the engine's settings cannot change once it has made one.
void applyEngineOptions();

// Whether the engine runs with polling traps (and so whether a time limit holds).
[[nodiscard]] bool enginePollsForTraps();

}  // namespace quillantra
