#include "quillantra/script/js_native_object.h"

#include "quillantra/script/js_string.h"

namespace quillantra {

void throwScriptError(JSContextRef context, JSValueRef* exception, std::string_view message) {
  if (!exception) return;
  const JSString text = JSString::fromUtf8(message);
  JSValueRef argument = JSValueMakeString(context, text.get());
  JSObjectRef error = JSObjectMakeError(context, 1, &argument, nullptr);
  *exception = error ? error : argument;
}

}  // namespace quillantra
