// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/script_run_state.h"

namespace quillantra {
namespace {
// Tracks the innermost active run of each thread; a Scope saves the outer one and restores it when
// destroyed.
thread_local ScriptRunState* currentRun = nullptr;
}

ScriptRunState* ScriptRunState::current() { return currentRun; }

ScriptRunState::Scope::Scope(ScriptRunState& state) : outer_(currentRun) { currentRun = &state; }

ScriptRunState::Scope::~Scope() { currentRun = outer_; }

}  // namespace quillantra
