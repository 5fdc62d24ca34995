#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace quillantra {

// Records, in the current ScriptRunState, the first promise rejection in `context` that no
// handler took by the time the engine has run every queued job. Without this an exception
// thrown inside a promise job would vanish: the engine runs jobs after the script and keeps
// no pending exception from them. Installs nothing that scripts can see.
void trackUnhandledRejections(JSGlobalContextRef context);

}  // namespace quillantra
