#include "quillantra/text/utf16.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace quillantra {

void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out) {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const std::size_t length = utf8.size();
  const std::size_t start = out.size();
  // Never more UTF-16 units than UTF-8 bytes.
  out.resize(start + length);
  char16_t* d = out.data() + start;
  std::size_t i = 0;
  while (i < length) {
    // ASCII runs dominate note text: copy them eight bytes at a time.
    while (i + 8 <= length) {
      uint64_t chunk;
      __builtin_memcpy(&chunk, s + i, 8);
      if (chunk & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k) *d++ = s[i + k];
      i += 8;
    }
    if (i >= length) break;
    if (s[i] < 0x80) {
      *d++ = s[i++];
      continue;
    }
    UChar32 c;
    // U8_NEXT_OR_FFFD works on int32_t offsets: look at most four bytes ahead.
    const int32_t window = static_cast<int32_t>(length - i < 4 ? length - i : 4);
    int32_t j = 0;
    U8_NEXT_OR_FFFD(s + i, j, window, c);
    i += static_cast<std::size_t>(j);
    if (c <= 0xFFFF) {
      *d++ = static_cast<char16_t>(c);
    } else {
      *d++ = static_cast<char16_t>(U16_LEAD(c));
      *d++ = static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  out.resize(static_cast<std::size_t>(d - out.data()));
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  appendUtf8AsUtf16(utf8, out);
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  const std::size_t length = utf16.size();
  for (std::size_t i = 0; i < length;) {
    uint32_t c = utf16[i++];
    if (U16_IS_LEAD(c) && i < length && U16_IS_TRAIL(utf16[i])) {
      c = U16_GET_SUPPLEMENTARY(c, utf16[i]);
      ++i;
    } else if (U16_IS_SURROGATE(c)) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace quillantra
