// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include "quillantra/base/internal/engine_handle.h"

namespace quillantra {

struct JSClassTraits {
  using Ref = JSClassRef;
  static void retain(Ref ref) { JSClassRetain(ref); }
  static void release(Ref ref) { JSClassRelease(ref); }
};

// Owns one engine class made from a JSClassDefinition. A class may serve every context of
// every group, so the natively backed classes are made once per process.
class JSClass : public EngineHandle<JSClassTraits> {
 public:
  explicit JSClass(const JSClassDefinition& definition)
      : EngineHandle(adopt(JSClassCreate(&definition))) {}
};

}  // namespace quillantra
