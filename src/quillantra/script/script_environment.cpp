// SPDX-License-Identifier: MIT
#include "quillantra/script/script_environment.h"

namespace quillantra {

// Out of line, so that the interfaces' type information lives in the library once.
ScriptContext::~ScriptContext() = default;
ScriptEnvironment::~ScriptEnvironment() = default;

void ScriptContext::runOnlyOnce() {}

}  // namespace quillantra
