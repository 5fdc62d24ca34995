// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace quillantra {

// Replaces console.log, info, warn, error and debug of the context's own console with
// functions that hand each call's text to the current run's DiagnosticsRecorder (nothing
// when no run records). Done once, when a context is made for a host that asked for the
// console; other contexts keep the engine's console as it is. False when the context has no
// console object or refused a method.
[[nodiscard]] bool routeConsole(JSGlobalContextRef context);

}  // namespace quillantra
