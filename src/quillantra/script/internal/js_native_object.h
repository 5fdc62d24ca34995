// SPDX-License-Identifier: MIT
#pragma once

// Natively backed script objects: an object of a JSClass whose private data is a heap
// std::shared_ptr to the C++ object behind it. The object's finalizer releases that
// shared_ptr, so the C++ object lives exactly as long as the last script object or C++
// owner holding it, and no callback can reach freed memory.

#include <JavaScriptCore/JavaScript.h>

#include <exception>
#include <memory>
#include <string_view>
#include <utility>

namespace quillantra {

// Makes an object of `cls` backed by `native`; null when the engine makes none.
template <typename T>
[[nodiscard]] JSObjectRef makeNativeObject(JSContextRef context, JSClassRef cls,
                                           std::shared_ptr<T> native) {
  auto* data = new std::shared_ptr<T>(std::move(native));
  JSObjectRef object = JSObjectMake(context, cls, data);
  if (!object) delete data;
  return object;
}

// The C++ object behind `value`, or null when `value` is not an object of `cls` (a script
// can call a method or getter with any `this`).
template <typename T>
[[nodiscard]] std::shared_ptr<T> nativeObject(JSContextRef context, JSValueRef value,
                                              JSClassRef cls) {
  if (!value || !JSValueIsObjectOfClass(context, value, cls)) return nullptr;
  auto* data = static_cast<std::shared_ptr<T>*>(
      JSObjectGetPrivate(JSValueToObject(context, value, nullptr)));
  return data ? *data : nullptr;
}

// The finalizer of every natively backed class over T.
template <typename T>
void finalizeNativeObject(JSObjectRef object) noexcept {
  try {
    delete static_cast<std::shared_ptr<T>*>(JSObjectGetPrivate(object));
    JSObjectSetPrivate(object, nullptr);
  } catch (...) {
    // A destructor that throws must not unwind into the collector.
  }
}

// Stores a new script Error with `message` in *exception.
void throwScriptError(JSContextRef context, JSValueRef* exception, std::string_view message);

// Stores a new script TypeError with `message` in *exception.
void throwScriptTypeError(JSContextRef context, JSValueRef* exception, std::string_view message);

// Runs `body` for an engine callback. A C++ exception must never unwind through the engine
// (that ends the process), so any exception becomes a script Error and `fallback` is
// returned.
template <typename Result, typename Body>
Result guardedCallback(JSContextRef context, JSValueRef* exception, Result fallback,
                       Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& error) {
    try {
      throwScriptError(context, exception, error.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      throwScriptError(context, exception, "a native operation failed");
    } catch (...) {
    }
  }
  return fallback;
}

}  // namespace quillantra
