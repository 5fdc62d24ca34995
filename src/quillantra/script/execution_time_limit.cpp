// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/execution_time_limit.h"

#include "quillantra/script/internal/script_run_state.h"

// Exported by the engine library without a public header.
extern "C" {
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         bool (*callback)(JSContextRef, void*), void* context);
void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}

namespace quillantra {
namespace {

// Called on the evaluating thread once the limit is reached; true stops the script.
bool stopScript(JSContextRef, void*) {
  if (ScriptRunState* run = ScriptRunState::current()) run->timedOut = true;
  return true;
}

}  // namespace

void armExecutionTimeLimit(JSContextGroupRef group, double seconds) {
  JSContextGroupSetExecutionTimeLimit(group, seconds, stopScript, nullptr);
}

void clearExecutionTimeLimit(JSContextGroupRef group) {
  JSContextGroupClearExecutionTimeLimit(group);
}

}  // namespace quillantra
