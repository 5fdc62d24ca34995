// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

namespace quillantra {

// Keeps one engine value alive across collections for as long as this handle lives. The
// only place that protects and unprotects values.
//
// The rule for every engine value the library holds while the engine may allocate (and so
// collect): it is a local of the running thread, on the machine stack, which the collector
// scans conservatively; or it is reachable from an engine object; or it is held by one of
// these handles. Never in memory of ours on the heap (a container, a member of an object made
// with new, a lambda stored for later) without a handle: the collector does not look there.
// Sanitizer builds keep locals on the machine stack too (cmake/QuillantraSanitizers.cmake).
class JSProtectedValue {
 public:
  JSProtectedValue() = default;
  JSProtectedValue(JSContextRef context, JSValueRef value) : context_(context), value_(value) {
    if (value_) JSValueProtect(context_, value_);
  }
  JSProtectedValue(const JSProtectedValue& other)
      : JSProtectedValue(other.context_, other.value_) {}
  JSProtectedValue(JSProtectedValue&& other) noexcept
      : context_(std::exchange(other.context_, nullptr)),
        value_(std::exchange(other.value_, nullptr)) {}
  JSProtectedValue& operator=(JSProtectedValue other) noexcept {
    std::swap(context_, other.context_);
    std::swap(value_, other.value_);
    return *this;
  }
  ~JSProtectedValue() {
    if (value_) JSValueUnprotect(context_, value_);
  }

  [[nodiscard]] JSValueRef get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  JSContextRef context_ = nullptr;
  JSValueRef value_ = nullptr;
};

}  // namespace quillantra
