// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

#include "quillantra/base/internal/engine_handle.h"
#include "quillantra/script/internal/engine_library.h"

namespace quillantra {

struct JSGlobalContextTraits {
  using Ref = JSGlobalContextRef;
  static void retain(Ref ref) { JSGlobalContextRetain(ref); }
  static void release(Ref ref) { JSGlobalContextRelease(ref); }
};

// Owns one engine global context: a global object of its own in a context group. Releasing
// it lets the collector reclaim everything scripts left in it.
class JSGlobalContext : public EngineHandle<JSGlobalContextTraits> {
 public:
  JSGlobalContext() = default;
  // A new, empty context in the group; a null context when the engine gives none, or is
  // missing.
  [[nodiscard]] static JSGlobalContext create(JSContextGroupRef group) {
    if (openEngineLibrary()) return {};
    return JSGlobalContext(adopt(JSGlobalContextCreateInGroup(group, nullptr)));
  }

 private:
  explicit JSGlobalContext(EngineHandle handle) : EngineHandle(std::move(handle)) {}
};

}  // namespace quillantra
