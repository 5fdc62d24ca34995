// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the UTF-8 to UTF-16 converter: it must agree with ICU's converter
// with the same U+FFFD substitution on every input, whatever path (ASCII blocks, its own
// decoding, stretches handed to ICU) each part of it takes.

#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillantra/text/internal/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::u16string expected(size, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(expected.data(), static_cast<int32_t>(expected.size()), &length,
                       text.data(), static_cast<int32_t>(size), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) std::abort();
  expected.resize(static_cast<std::size_t>(length));
  if (quillantra::utf8ToUtf16(text) != expected) std::abort();
  return 0;
}
