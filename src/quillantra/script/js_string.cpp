// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/js_string.h"

#include "quillantra/text/internal/utf16.h"

namespace quillantra {

static_assert(sizeof(JSChar) == sizeof(char16_t));

JSString JSString::fromUtf8(std::string_view utf8) {
  // One conversion buffer per thread: the hot path of building note objects makes no
  // allocation of its own besides the engine's copy.
  thread_local std::u16string buffer;
  buffer.clear();
  appendUtf8AsUtf16(utf8, buffer);
  JSString result = adopt(
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(buffer.data()), buffer.size()));
  // Do not let one huge note keep its buffer alive for the thread's lifetime.
  if (buffer.capacity() > (std::size_t{1} << 20)) std::u16string().swap(buffer);
  return result;
}

std::string utf8String(JSStringRef string) {
  if (!string) return {};
  const JSChar* characters = JSStringGetCharactersPtr(string);
  const std::size_t length = JSStringGetLength(string);
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(characters), length));
}

std::optional<std::string> scriptStringOf(JSContextRef context, JSValueRef value,
                                          JSValueRef* exception) {
  if (!value) return std::nullopt;
  const JSString string = JSString::adopt(JSValueToStringCopy(context, value, exception));
  if (!string) return std::nullopt;
  return string.utf8();
}

std::string JSString::utf8() const { return utf8String(get()); }

}  // namespace quillantra
