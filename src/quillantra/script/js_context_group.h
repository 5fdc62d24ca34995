// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

#include "quillantra/script/engine_options.h"

namespace quillantra {

// Owns one engine context group: one virtual machine and heap that its contexts share. The
// engine serialises the contexts of one group; distinct groups run in parallel.
class JSContextGroup {
 public:
  // No value (a null group) only when the engine cannot make one.
  [[nodiscard]] static JSContextGroup create() {
    applyEngineOptions();
    return JSContextGroup(JSContextGroupCreate());
  }

  JSContextGroup(const JSContextGroup&) = delete;
  JSContextGroup& operator=(const JSContextGroup&) = delete;
  JSContextGroup(JSContextGroup&& other) noexcept : group_(std::exchange(other.group_, nullptr)) {}
  JSContextGroup& operator=(JSContextGroup&& other) noexcept {
    std::swap(group_, other.group_);
    return *this;
  }
  ~JSContextGroup() {
    if (group_) JSContextGroupRelease(group_);
  }

  [[nodiscard]] JSContextGroupRef get() const { return group_; }
  explicit operator bool() const { return group_ != nullptr; }

 private:
  explicit JSContextGroup(JSContextGroupRef group) : group_(group) {}
  JSContextGroupRef group_ = nullptr;
};

}  // namespace quillantra
