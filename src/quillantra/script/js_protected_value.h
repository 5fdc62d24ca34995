// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

namespace quillantra {

// Keeps one engine value alive across collections for as long as this handle lives. The
// only place that protects and unprotects values.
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
