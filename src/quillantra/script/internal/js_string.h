// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "quillantra/base/internal/engine_handle.h"

namespace quillantra {

struct JSStringTraits {
  using Ref = JSStringRef;
  static void retain(Ref ref) { JSStringRetain(ref); }
  static void release(Ref ref) { JSStringRelease(ref); }
};

// Owns one engine string reference. Strings made under the Create Rule are adopted; others
// are retained. Engine strings are immutable and thread-safe reference counted, so one
// JSString may be shared by every context and thread.
class JSString : public EngineHandle<JSStringTraits> {
 public:
  JSString() = default;
  // Takes over a reference obtained under the Create Rule (JSStringCreate..., ...Copy).
  [[nodiscard]] static JSString adopt(JSStringRef string) {
    return JSString(EngineHandle::adopt(string));
  }
  [[nodiscard]] static JSString retain(JSStringRef string) {
    return JSString(EngineHandle::retain(string));
  }
  // Length-aware: U+0000 and everything after it is kept; ill-formed UTF-8 becomes U+FFFD.
  [[nodiscard]] static JSString fromUtf8(std::string_view utf8);

  // The text as UTF-8; a lone surrogate becomes U+FFFD. The null string is empty.
  [[nodiscard]] std::string utf8() const;

 private:
  explicit JSString(EngineHandle handle) : EngineHandle(std::move(handle)) {}
};

// The UTF-8 form of an engine string reference that the caller keeps owning.
[[nodiscard]] std::string utf8String(JSStringRef string);

// The script language's string conversion of `value`, as UTF-8. No value when the
// conversion throws (a Symbol, a throwing toString); the exception is then in *exception.
[[nodiscard]] std::optional<std::string> scriptStringOf(JSContextRef context, JSValueRef value,
                                                        JSValueRef* exception);

}  // namespace quillantra
