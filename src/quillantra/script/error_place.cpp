// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/error_place.h"

#include <cmath>
#include <optional>

#include "quillantra/script/internal/js_string.h"

namespace quillantra {
namespace {

// Copies the line, column and stack of a thrown object into a JavaScriptError, as far as they are
// usable. Every read goes through property(), which turns a throwing getter into null, so a failed
// read leaves that one field unset and doesn't replace the error being reported.
JSValueRef property(JSContextRef context, JSObjectRef object, const char* name) {
  const JSString key = JSString::fromUtf8(name);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetProperty(context, object, key.get(), &exception);
  return exception ? nullptr : value;
}

// A positive whole number, as the engine gives lines and columns.
std::optional<std::int64_t> position(JSContextRef context, JSValueRef value) {
  if (!value || !JSValueIsNumber(context, value)) return std::nullopt;
  const double number = JSValueToNumber(context, value, nullptr);
  // The upper bound keeps the cast below in range; 0, 2.5 and NaN all give no value.
  if (!std::isfinite(number) || number < 1 || number > 1e12 || number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

}  // namespace

void addErrorPlace(JSContextRef context, JSValueRef thrown, JavaScriptError& error) {
  if (!thrown || !JSValueIsObject(context, thrown)) return;
  JSObjectRef object = JSValueToObject(context, thrown, nullptr);
  if (!object) return;
  error.line = position(context, property(context, object, "line"));
  // A column is kept only beside a valid line.
  if (error.line) error.column = position(context, property(context, object, "column"));
  JSValueRef stack = property(context, object, "stack");
  if (stack && JSValueIsString(context, stack)) {
    JSValueRef ignored = nullptr;
    std::optional<std::string> text = scriptStringOf(context, stack, &ignored);
    if (text && text->size() > kMaxStackBytes) {
      // The search starts at index kMaxStackBytes, so at most that many bytes remain; without a
      // newline there the text becomes empty and no stack is set.
      const std::size_t cut = text->rfind('\n', kMaxStackBytes);
      text->resize(cut == std::string::npos ? 0 : cut);
    }
    if (text && !text->empty()) error.stack = std::move(*text);
  }
}

}  // namespace quillantra
