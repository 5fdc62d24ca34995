// SPDX-License-Identifier: MIT
#include "quillantra/script/syntax_check.h"

#include "quillantra/script/internal/error_place.h"
#include "quillantra/script/internal/js_global_context.h"
#include "quillantra/script/internal/js_string.h"
#include "quillantra/text/internal/utf16.h"

namespace quillantra {

// Parses a script in a fresh engine context without evaluating it, and turns the engine's
// exception into an error with message and place.
std::expected<void, JavaScriptError> checkSyntax(const JavaScript& javaScript) {
  const JSGlobalContext context = JSGlobalContext::create(nullptr);
  if (!context) {
    return std::unexpected(JavaScriptError{"the script engine could not make a context"});
  }
  // The same text as a run hands over: UTF-16 with its length.
  const std::u16string code = utf8ToUtf16(javaScript.code);
  // The explicit length keeps a U+0000 from ending the text early.
  const JSString script = JSString::adopt(
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(code.data()), code.size()));
  const JSString sourceName = JSString::fromUtf8(JavaScriptError::kSourceName);
  JSValueRef exception = nullptr;
  if (JSCheckScriptSyntax(context.get(), script.get(), sourceName.get(), 1, &exception)) return {};
  if (!exception) return std::unexpected(JavaScriptError{"the script cannot be parsed"});
  // Converting the exception to text can itself throw; that second exception is dropped and
  // "SyntaxError" stands in.
  JSValueRef ignored = nullptr;
  JavaScriptError error{
      scriptStringOf(context.get(), exception, &ignored).value_or("SyntaxError")};
  addErrorPlace(context.get(), exception, error);
  return std::unexpected(std::move(error));
}

}  // namespace quillantra
