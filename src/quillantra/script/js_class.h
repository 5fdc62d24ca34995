// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <utility>

namespace quillantra {

// Owns one engine class made from a JSClassDefinition. A class may serve every context of
// every group, so the natively backed classes are made once per process.
class JSClass {
 public:
  explicit JSClass(const JSClassDefinition& definition) : class_(JSClassCreate(&definition)) {}
  JSClass(const JSClass&) = delete;
  JSClass& operator=(const JSClass&) = delete;
  JSClass(JSClass&& other) noexcept : class_(std::exchange(other.class_, nullptr)) {}
  ~JSClass() {
    if (class_) JSClassRelease(class_);
  }

  [[nodiscard]] JSClassRef get() const { return class_; }

 private:
  JSClassRef class_ = nullptr;
};

}  // namespace quillantra
