// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

namespace quillantra {

// Owns one engine global context: a global object of its own in a context group. Releasing
// it lets the collector reclaim everything scripts left in it.
class JSGlobalContext {
 public:
  // A new, empty context in the group; a null context when the engine gives none.
  [[nodiscard]] static JSGlobalContext create(JSContextGroupRef group) {
    return JSGlobalContext(JSGlobalContextCreateInGroup(group, nullptr));
  }

  JSGlobalContext(const JSGlobalContext&) = delete;
  JSGlobalContext& operator=(const JSGlobalContext&) = delete;
  JSGlobalContext(JSGlobalContext&& other) noexcept
      : context_(std::exchange(other.context_, nullptr)) {}
  JSGlobalContext& operator=(JSGlobalContext&& other) noexcept {
    std::swap(context_, other.context_);
    return *this;
  }
  ~JSGlobalContext() {
    if (context_) JSGlobalContextRelease(context_);
  }

  [[nodiscard]] JSGlobalContextRef get() const { return context_; }
  explicit operator bool() const { return context_ != nullptr; }

 private:
  explicit JSGlobalContext(JSGlobalContextRef context) : context_(context) {}
  JSGlobalContextRef context_ = nullptr;
};

}  // namespace quillantra
