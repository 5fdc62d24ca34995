// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/console_routing.h"

#include <string>

#include "quillantra/script/internal/diagnostics_recorder.h"
#include "quillantra/script/internal/js_native_object.h"
#include "quillantra/script/internal/js_string.h"
#include "quillantra/script/internal/script_run_state.h"

namespace quillantra {
namespace {

// A value as console output shows it: strings as they are, arrays and plain objects as JSON,
// everything else in its string form ("Error: x", "undefined", "42").
std::string consoleText(JSContextRef context, JSValueRef value) {
  // Receives the exceptions of the conversions below, which are dropped: a value that fails to
  // convert must not make the console call throw.
  JSValueRef ignored = nullptr;
  if (JSValueIsString(context, value)) return scriptStringOf(context, value, &ignored).value_or("");
  // JavaScript refuses to convert a symbol to a string implicitly, so it gets a fixed text,
  // without its description.
  if (JSValueIsSymbol(context, value)) return "Symbol()";
  std::optional<std::string> text = scriptStringOf(context, value, &ignored);
  // The string form tells a plain object from others: {a: 1} goes on to JSON as {"a":1}, while an
  // Error keeps "Error: x". An array is asked for by type, because [1, 2] would read just "1,2".
  const bool plain = JSValueIsObject(context, value) &&
                     (JSValueIsArray(context, value) || text == "[object Object]");
  if (plain) {
    // The string conversion may have left an exception here, which would make good JSON look
    // failed.
    ignored = nullptr;
    const JSString json = JSString::adopt(JSValueCreateJSONString(context, value, 0, &ignored));
    // JSON can fail, for instance on an object that contains itself; the string form then stands
    // in.
    if (json && !ignored) return json.utf8();
  }
  return text ? std::move(*text) : "[a value that cannot be converted to a string]";
}

// The engine takes a plain function pointer with no room for data of our own, so the level is a
// template argument and each level gets its own function. Arguments are joined by single spaces:
// ('a', 1) gives "a 1".
template <ConsoleLevel level>
JSValueRef consoleMethod(JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount,
                         const JSValueRef arguments[], JSValueRef* exception) {
  return guardedCallback<JSValueRef>(context, exception, nullptr, [&]() -> JSValueRef {
    ScriptRunState* run = ScriptRunState::current();
    // Without a run or a recorder the arguments are not converted at all, so none of their
    // toString methods runs.
    if (run && run->diagnostics) {
      std::string line;
      for (size_t i = 0; i < argumentCount; ++i) {
        if (i > 0) line += ' ';
        line += consoleText(context, arguments[i]);
        // Past the bound the rest of the line is cut anyway.
        if (line.size() > RunDiagnostics::kConsoleLineBytes) break;
      }
      run->diagnostics->console(level, std::move(line));
    }
    return JSValueMakeUndefined(context);
  });
}

}  // namespace

// Replaces five methods on the engine's own console object and leaves the rest of it alone. On
// false some methods may already be replaced, so the caller has to give up the context, as
// Context::make does.
bool routeConsole(JSGlobalContextRef context) {
  const JSString consoleName = JSString::fromUtf8("console");
  JSValueRef console =
      JSObjectGetProperty(context, JSContextGetGlobalObject(context), consoleName.get(), nullptr);
  if (!console || !JSValueIsObject(context, console)) return false;
  JSObjectRef object = JSValueToObject(context, console, nullptr);
  const std::pair<const char*, JSObjectCallAsFunctionCallback> methods[] = {
      {"log", consoleMethod<ConsoleLevel::log>},     {"info", consoleMethod<ConsoleLevel::info>},
      {"warn", consoleMethod<ConsoleLevel::warn>},   {"error", consoleMethod<ConsoleLevel::error>},
      {"debug", consoleMethod<ConsoleLevel::debug>},
  };
  for (const auto& [name, callback] : methods) {
    const JSString key = JSString::fromUtf8(name);
    JSObjectRef function = JSObjectMakeFunctionWithCallback(context, key.get(), callback);
    if (!function) return false;
    JSValueRef exception = nullptr;
    JSObjectSetProperty(context, object, key.get(), function, kJSPropertyAttributeDontEnum,
                        &exception);
    if (exception) return false;
  }
  return true;
}

}  // namespace quillantra
