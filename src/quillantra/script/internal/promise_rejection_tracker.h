// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include "quillantra/script/internal/js_global_context.h"
#include "quillantra/script/internal/js_protected_value.h"

namespace quillantra {

// Records, in the current ScriptRunState, the first promise rejection that no handler took
// by the time the engine has run every queued job. Without this an exception thrown inside
// a promise job would vanish: the engine runs jobs after the script and keeps no pending
// exception from them. Installs nothing that scripts can see.
//
// The engine holds a context's rejection hook as a root. A hook made in the context itself
// would keep that context alive for ever, so one hook, made in a small context of its own,
// serves every context of a group.
class PromiseRejectionTracker {
 public:
  explicit PromiseRejectionTracker(JSContextGroupRef group);
  PromiseRejectionTracker(const PromiseRejectionTracker&) = delete;
  PromiseRejectionTracker& operator=(const PromiseRejectionTracker&) = delete;

  // Reports the unhandled rejections of `context`, which must be in the same group.
  void track(JSGlobalContextRef context) const;

 private:
  JSGlobalContext hookContext_;
  JSProtectedValue hook_;  // released before its context
};

}  // namespace quillantra
