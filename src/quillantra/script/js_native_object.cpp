// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/js_native_object.h"

#include "quillantra/script/internal/js_keyed_set.h"
#include "quillantra/script/internal/js_string.h"

namespace quillantra {

void throwScriptError(JSContextRef context, JSValueRef* exception, std::string_view message) {
  if (!exception) return;
  const JSString text = JSString::fromUtf8(message);
  JSValueRef argument = JSValueMakeString(context, text.get());
  JSObjectRef error = JSObjectMakeError(context, 1, &argument, nullptr);
  *exception = error ? error : argument;
}

void throwScriptTypeError(JSContextRef context, JSValueRef* exception, std::string_view message) {
  if (!exception) return;
  // Made by the engine itself (converting null to an object), so that it is a TypeError of
  // the context whatever a script did to the global "TypeError"; then given our message.
  JSValueRef engineError = nullptr;
  JSValueToObject(context, JSValueMakeNull(context), &engineError);
  JSObjectRef error = engineError && JSValueIsObject(context, engineError)
                          ? JSValueToObject(context, engineError, nullptr)
                          : nullptr;
  if (!error) {
    throwScriptError(context, exception, message);
    return;
  }
  const JSString name = JSString::fromUtf8("message");
  JSValueRef ignored = nullptr;
  JSObjectSetProperty(context, error, name.get(), makeScriptString(context, message),
                      kJSPropertyAttributeDontEnum, &ignored);
  *exception = error;
}

}  // namespace quillantra
