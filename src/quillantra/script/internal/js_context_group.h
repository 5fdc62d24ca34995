// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

#include "quillantra/base/internal/engine_handle.h"
#include "quillantra/script/internal/engine_library.h"

namespace quillantra {

struct JSContextGroupTraits {
  using Ref = JSContextGroupRef;
  static void retain(Ref ref) { JSContextGroupRetain(ref); }
  static void release(Ref ref) { JSContextGroupRelease(ref); }
};

// Owns one engine context group: one virtual machine and heap that its contexts share. The
// engine serialises the contexts of one group; distinct groups run in parallel.
class JSContextGroup : public EngineHandle<JSContextGroupTraits> {
 public:
  // No value (a null group) only when the engine cannot make one, or is missing.
  [[nodiscard]] static JSContextGroup create() {
    if (openEngineLibrary()) return JSContextGroup(adopt(nullptr));
    return JSContextGroup(adopt(JSContextGroupCreate()));
  }

 private:
  explicit JSContextGroup(EngineHandle handle) : EngineHandle(std::move(handle)) {}
};

}  // namespace quillantra
