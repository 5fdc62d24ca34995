// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/js_keyed_set.h"

#include "quillantra/script/internal/js_string.h"

namespace quillantra {

// Turns UTF-8 text into engine string values and stores values on script objects: the text
// overload of setProperty converts its text and passes it to the value overload, which setGlobal
// also calls, on the context's global object.
JSValueRef makeScriptString(JSContextRef context, std::string_view utf8) {
  const JSString string = JSString::fromUtf8(utf8);
  return JSValueMakeString(context, string.get());
}

bool setProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                 std::optional<JSValueRef> value) {
  JSValueRef exception = nullptr;
  // An absent optional and one holding a null reference both become undefined.
  JSValueRef stored = value && *value ? *value : JSValueMakeUndefined(context);
  JSObjectSetProperty(context, object, name, stored, kJSPropertyAttributeNone, &exception);
  // The exception itself is dropped; the caller learns only that the store failed.
  return exception == nullptr;
}

bool setProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                 const std::optional<std::string>& value) {
  // The type is spelled out because a bare std::nullopt would fit both overloads. An empty string
  // is a value and stays a string.
  if (!value) return setProperty(context, object, name, std::optional<JSValueRef>{});
  return setProperty(context, object, name, makeScriptString(context, *value));
}

bool setGlobal(JSContextRef context, JSStringRef name, std::optional<JSValueRef> value) {
  return setProperty(context, JSContextGetGlobalObject(context), name, value);
}

}  // namespace quillantra
