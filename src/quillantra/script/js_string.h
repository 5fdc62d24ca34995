// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillantra {

// Owns one engine string reference. Strings made under the Create Rule are adopted; others
// are retained. Engine strings are immutable and thread-safe reference counted, so one
// JSString may be shared by every context and thread.
class JSString {
 public:
  JSString() = default;
  // Takes over a reference obtained under the Create Rule (JSStringCreate..., ...Copy).
  [[nodiscard]] static JSString adopt(JSStringRef string) { return JSString(string); }
  [[nodiscard]] static JSString retain(JSStringRef string) {
    if (string) JSStringRetain(string);
    return JSString(string);
  }
  // Length-aware: U+0000 and everything after it is kept; ill-formed UTF-8 becomes U+FFFD.
  [[nodiscard]] static JSString fromUtf8(std::string_view utf8);

  JSString(const JSString& other) : string_(other.string_) {
    if (string_) JSStringRetain(string_);
  }
  JSString(JSString&& other) noexcept : string_(std::exchange(other.string_, nullptr)) {}
  JSString& operator=(JSString other) noexcept {
    std::swap(string_, other.string_);
    return *this;
  }
  ~JSString() {
    if (string_) JSStringRelease(string_);
  }

  [[nodiscard]] JSStringRef get() const { return string_; }
  explicit operator bool() const { return string_ != nullptr; }

  // The text as UTF-8; a lone surrogate becomes U+FFFD. The null string is empty.
  [[nodiscard]] std::string utf8() const;

 private:
  explicit JSString(JSStringRef string) : string_(string) {}
  JSStringRef string_ = nullptr;
};

// The UTF-8 form of an engine string reference that the caller keeps owning.
[[nodiscard]] std::string utf8String(JSStringRef string);

// The script language's string conversion of `value`, as UTF-8. No value when the
// conversion throws (a Symbol, a throwing toString); the exception is then in *exception.
[[nodiscard]] std::optional<std::string> scriptStringOf(JSContextRef context, JSValueRef value,
                                                        JSValueRef* exception);

}  // namespace quillantra
