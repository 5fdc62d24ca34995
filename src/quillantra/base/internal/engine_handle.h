// SPDX-License-Identifier: MIT
#pragma once

// One owning handle for every reference-counted handle of the script engine. What retaining
// and releasing mean comes from Traits:
//
//   struct StringTraits {
//     using Ref = JSStringRef;
//     static void retain(Ref string) { JSStringRetain(string); }
//     static void release(Ref string) { JSStringRelease(string); }
//   };
//   using JSString = EngineHandle<StringTraits>;
//   JSString name = JSString::adopt(JSStringCreateWithUTF8CString("name"));  // Create Rule
//
// Traits may carry state that both need (a protected value needs its context); a handle
// copies it along with the reference. A null reference is never retained or released.

#include <utility>

namespace quillantra {

template <typename Traits>
class EngineHandle {
 public:
  using Ref = typename Traits::Ref;

  EngineHandle() = default;
  // Takes over a reference the caller owns (one obtained under the Create Rule).
  [[nodiscard]] static EngineHandle adopt(Ref ref, Traits traits = {}) {
    return EngineHandle(ref, std::move(traits));
  }
  // Shares a reference that the caller keeps owning.
  [[nodiscard]] static EngineHandle retain(Ref ref, Traits traits = {}) {
    if (ref) traits.retain(ref);
    return EngineHandle(ref, std::move(traits));
  }

  EngineHandle(const EngineHandle& other) : traits_(other.traits_), ref_(other.ref_) {
    if (ref_) traits_.retain(ref_);
  }
  EngineHandle(EngineHandle&& other) noexcept
      : traits_(std::move(other.traits_)), ref_(std::exchange(other.ref_, nullptr)) {}
  EngineHandle& operator=(EngineHandle other) noexcept {
    std::swap(traits_, other.traits_);
    std::swap(ref_, other.ref_);
    return *this;
  }
  ~EngineHandle() {
    if (ref_) traits_.release(ref_);
  }

  [[nodiscard]] Ref get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }

 private:
  EngineHandle(Ref ref, Traits traits) : traits_(std::move(traits)), ref_(ref) {}

  [[no_unique_address]] Traits traits_;
  Ref ref_ = nullptr;
};

}  // namespace quillantra
