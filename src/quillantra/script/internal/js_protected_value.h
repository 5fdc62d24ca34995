// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include "quillantra/base/internal/engine_handle.h"

namespace quillantra {

// Protecting needs the value's context, which each handle keeps beside its value.
struct JSProtectedValueTraits {
  using Ref = JSValueRef;
  JSContextRef context = nullptr;
  void retain(Ref ref) const { JSValueProtect(context, ref); }
  void release(Ref ref) const { JSValueUnprotect(context, ref); }
};

// Keeps one engine value alive across collections for as long as this handle lives. The
// only place that protects and unprotects values.
//
// The rule for every engine value the library holds while the engine may allocate (and so
// collect): it is a local of the running thread, on the machine stack, which the collector
// scans conservatively; or it is reachable from an engine object; or it is held by one of
// these handles. Never in memory of ours on the heap (a container, a member of an object made
// with new, a lambda stored for later) without a handle: the collector does not look there.
// Sanitizer builds keep locals on the machine stack too (cmake/QuillantraSanitizers.cmake).
class JSProtectedValue : public EngineHandle<JSProtectedValueTraits> {
 public:
  JSProtectedValue() = default;
  JSProtectedValue(JSContextRef context, JSValueRef value)
      : EngineHandle(retain(value, JSProtectedValueTraits{context})) {}
};

}  // namespace quillantra
