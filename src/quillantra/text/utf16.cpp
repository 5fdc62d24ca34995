#include "quillantra/text/utf16.h"

#include <emmintrin.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace quillantra {
namespace {

// The range the second byte of a three-byte sequence must lie in, by the lead's low nibble:
// E0 needs A0..BF (no overlong forms), ED 80..9F (no surrogates), the others 80..BF.
constexpr uint8_t kSecondLow3[16] = {0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                     0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
constexpr uint8_t kSecondHigh3[16] = {0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF,
                                      0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0x9F, 0xBF, 0xBF};

// Decodes the multi-byte sequences starting at s[i] (s[i] >= 0x80) until an ASCII byte or the
// end, writing to d. Well-formed sequences with four bytes of room take the direct paths;
// anything else (ill-formed, or the last few bytes) goes through ICU's macro, which
// substitutes U+FFFD per maximal ill-formed subpart.
void decodeMultiByteRun(const uint8_t* s, std::size_t length, std::size_t& position,
                        char16_t*& out) {
  // Locals, not the references: the compiler then keeps them in registers.
  std::size_t i = position;
  char16_t* d = out;
  while (i < length && s[i] >= 0x80) {
    const std::size_t left = length - i;
    if (left >= 4) {
      // One load for the whole sequence; its bytes are taken apart in registers.
      uint32_t w;
      __builtin_memcpy(&w, s + i, 4);
      const uint32_t lead = w & 0xFF;
      const uint32_t b1 = (w >> 8) & 0xFF;
      const uint32_t b2 = (w >> 16) & 0xFF;
      const uint32_t b3 = w >> 24;
      if (lead < 0xE0) {
        if (lead >= 0xC2 && (b1 & 0xC0) == 0x80) {
          *d++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (b1 & 0x3F));
          i += 2;
          continue;
        }
      } else if (lead < 0xF0) {
        if (b1 >= kSecondLow3[lead & 0x0F] && b1 <= kSecondHigh3[lead & 0x0F] &&
            (b2 & 0xC0) == 0x80) {
          *d++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
          i += 3;
          continue;
        }
      } else if (lead <= 0xF4) {
        // F0 needs 90..BF after it (no overlong forms), F4 80..8F (nothing past U+10FFFF).
        const bool secondOk = lead == 0xF0   ? (b1 >= 0x90 && b1 <= 0xBF)
                              : lead == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F)
                                             : (b1 & 0xC0) == 0x80;
        if (secondOk && (b2 & 0xC0) == 0x80 && (b3 & 0xC0) == 0x80) {
          const uint32_t c = ((lead & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) |
                             (b3 & 0x3F);
          *d++ = static_cast<char16_t>(U16_LEAD(c));
          *d++ = static_cast<char16_t>(U16_TRAIL(c));
          i += 4;
          continue;
        }
      }
    }
    // Ill-formed (or cut short by the end): U8_NEXT_OR_FFFD works on int32_t offsets, so it
    // looks at most four bytes ahead.
    UChar32 c;
    const int32_t window = static_cast<int32_t>(left < 4 ? left : 4);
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
  position = i;
  out = d;
}

}  // namespace

std::size_t writeUtf8AsUtf16(std::string_view utf8, char16_t* out) {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const std::size_t length = utf8.size();
  char16_t* d = out;
  std::size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  while (i < length) {
    // Sixteen bytes at a time: all sixteen are widened and stored (the room is there, since
    // no byte yields more than one unit up to here), and the ASCII ones among the leading
    // bytes are kept. A multi-byte character then starts where the first high bit is.
    if (i + 16 <= length) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(chunk, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(chunk, zero));
      const int high = _mm_movemask_epi8(chunk);
      if (high == 0) {
        i += 16;
        d += 16;
        continue;
      }
      const int ascii = __builtin_ctz(static_cast<unsigned>(high));
      i += static_cast<std::size_t>(ascii);
      d += ascii;
    } else {
      while (i < length && s[i] < 0x80) *d++ = s[i++];
      if (i >= length) break;
    }
    decodeMultiByteRun(s, length, i, d);
  }
  return static_cast<std::size_t>(d - out);
}

void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out) {
  const std::size_t start = out.size();
  // Never more UTF-16 units than UTF-8 bytes; the room is written before it is kept, so it is
  // not filled with zeros first.
  out.resize_and_overwrite(start + utf8.size(), [&](char16_t* data, std::size_t) {
    return start + writeUtf8AsUtf16(utf8, data + start);
  });
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  appendUtf8AsUtf16(utf8, out);
  return out;
}

bool allAscii(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const std::size_t length = text.size();
  std::size_t i = 0;
  __m128i any = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16) {
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
  }
  if (_mm_movemask_epi8(any) != 0) return false;
  uint8_t rest = 0;
  for (; i < length; ++i) rest |= s[i];
  return rest < 0x80;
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
