// SPDX-License-Identifier: MIT
#pragma once

// The two keyed sets from optional values: a property of an object and a global of a
// context. A present value is stored as it is; an absent one makes the key read
// `undefined`.

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillantra {

// The script string holding utf8 (length-aware).
[[nodiscard]] JSValueRef makeScriptString(JSContextRef context, std::string_view utf8);

// Sets object[name]; true when the object took the value.
bool setProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                 std::optional<JSValueRef> value);
bool setProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                 const std::optional<std::string>& value);

// Sets the global `name`, replacing what it held; true when the global object took it.
bool setGlobal(JSContextRef context, JSStringRef name, std::optional<JSValueRef> value);

}  // namespace quillantra
