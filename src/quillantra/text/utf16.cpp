// SPDX-License-Identifier: MIT
#include "quillantra/text/internal/utf16.h"

#include <immintrin.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace quillantra {
namespace {

// The range the second byte of a sequence must lie in, by its lead byte: E0 needs A0..BF and F0
// 90..BF (no overlong forms), ED 80..9F (no surrogates), F4 80..8F (nothing past U+10FFFF);
// leads past F4 can have no second byte at all.
constexpr uint8_t kSecondLow3[16] = {0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                     0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
constexpr uint8_t kSecondHigh3[16] = {0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF,
                                      0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0x9F, 0xBF, 0xBF};
constexpr uint8_t kSecondLow4[8] = {0x90, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kSecondHigh4[8] = {0xBF, 0xBF, 0xBF, 0xBF, 0x8F, 0x00, 0x00, 0x00};

// Decodes s[i, end) and whatever sequence starts there and runs past `end`, with ICU's macro,
// which substitutes U+FFFD per maximal ill-formed subpart. Gives where it stopped.
std::size_t decodeCarefully(const uint8_t* s, std::size_t length, std::size_t i, std::size_t end,
                            char16_t*& d) {
  while (i < end) {
    if (s[i] < 0x80) {
      *d++ = s[i++];
      continue;
    }
    // U8_NEXT_OR_FFFD works on int32_t offsets: look at most four bytes ahead.
    UChar32 c;
    const std::size_t left = length - i;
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
  return i;
}

// Widens the ASCII run at the start of s[0, length) 32 bytes at a time while whole blocks are
// ASCII, on processors that have AVX2 (twice the width of the baseline's loop); gives how many
// bytes it widened.
__attribute__((target("avx2"))) std::size_t widenAsciiWide(const uint8_t* s, std::size_t length,
                                                           char16_t* d) {
  std::size_t i = 0;
  while (i + 32 <= length) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_movemask_epi8(chunk) != 0) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chunk)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 16),
                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chunk, 1)));
    i += 32;
  }
  return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// For each set of eight 16-bit lanes to keep (bit j: lane j), the byte shuffle that moves the
// kept lanes to the front, in order.
struct LaneCompaction {
  alignas(16) uint8_t shuffle[256][16];
  uint8_t kept[256];
};

constexpr LaneCompaction makeLaneCompaction() {
  LaneCompaction table{};
  for (int mask = 0; mask < 256; ++mask) {
    int out = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if ((mask & (1 << lane)) == 0) continue;
      table.shuffle[mask][2 * out] = static_cast<uint8_t>(2 * lane);
      table.shuffle[mask][2 * out + 1] = static_cast<uint8_t>(2 * lane + 1);
      ++out;
    }
    for (int rest = 2 * out; rest < 16; ++rest) table.shuffle[mask][rest] = 0x80;
    table.kept[mask] = static_cast<uint8_t>(out);
  }
  return table;
}

constexpr LaneCompaction kLaneCompaction = makeLaneCompaction();

// Eight characters' values, one per 16-bit lane: a continuation byte's lane holds the sequence
// it ends with the byte before, any other lane its own byte.
__attribute__((target("avx2"))) __m128i twoByteLanes(__m128i current, __m128i before,
                                                     __m128i isContinuation) {
  const __m128i paired =
      _mm_or_si128(_mm_slli_epi16(_mm_and_si128(before, _mm_set1_epi16(0x1F)), 6),
                   _mm_and_si128(current, _mm_set1_epi16(0x3F)));
  return _mm_blendv_epi8(current, paired, isContinuation);
}

// Decodes the 16 bytes at s if they hold only ASCII and whole, well-formed two-byte sequences
// (most Cyrillic, Greek, Hebrew and Arabic text, and accented Latin), and gives how many units
// it wrote to d; gives -1, having written nothing that counts, for any other block. Every
// character ends at a byte that is no lead byte: each such byte's value is computed in its own
// lane, from it and the byte before, and the lanes of lead bytes are squeezed out. Writes up
// to 16 units at d, so the caller needs room for 16 there.
__attribute__((target("avx2"))) int decodeTwoByteBlock(const uint8_t* s, char16_t* d) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const int high = _mm_movemask_epi8(bytes);
  // As signed bytes, continuation bytes 80..BF are -128..-65 and leads C2..DF are -62..-33.
  const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
  const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                     _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)));
  const int continuations = _mm_movemask_epi8(continuation);
  const int leads = _mm_movemask_epi8(lead);
  // No other byte above 7F, and every lead followed by exactly one continuation byte, within
  // the block (a lead in the last byte fails: its continuation would be bit 16).
  if ((continuations | leads) != high || (leads << 1) != continuations) return -1;
  const __m128i zero = _mm_setzero_si128();
  const __m128i previous = _mm_slli_si128(bytes, 1);
  const __m128i low =
      twoByteLanes(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(previous, zero),
                   _mm_unpacklo_epi8(continuation, continuation));
  const __m128i upper =
      twoByteLanes(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(previous, zero),
                   _mm_unpackhi_epi8(continuation, continuation));
  const int keep = ~leads & 0xFFFF;
  const int keepLow = keep & 0xFF;
  const int keepHigh = keep >> 8;
  const auto shuffleFor = [](int kept) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneCompaction.shuffle[kept]));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(low, shuffleFor(keepLow)));
  const int first = kLaneCompaction.kept[keepLow];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + first),
                   _mm_shuffle_epi8(upper, shuffleFor(keepHigh)));
  return first + kLaneCompaction.kept[keepHigh];
}

// A place at or just before `at` (after `from`) where the text may be cut without cutting a
// sequence or an ill-formed part of one: before a byte that is no continuation byte, or, when
// four continuation bytes in a row end at `at`, at `at` (no sequence has four).
std::size_t cutBefore(const uint8_t* s, std::size_t from, std::size_t at) {
  for (std::size_t back = 0; back < 4 && at - back > from; ++back) {
    if ((s[at - back] & 0xC0) != 0x80) return at - back;
  }
  return at;
}

// Decodes s[i, i + kStretch) or the rest of the text, if shorter, with ICU, which substitutes
// U+FFFD exactly as this file does and is the faster of the two on text of three-byte
// sequences (most East Asian writing); gives where it stopped. Stretches keep the calls few
// and let the ASCII path take over again where the text turns to ASCII.
std::size_t decodeStretchWithIcu(const uint8_t* s, std::size_t length, std::size_t i,
                                 char16_t*& d) {
  constexpr std::size_t kStretch = 1024;
  const std::size_t stop = length - i > kStretch ? cutBefore(s, i, i + kStretch) : length;
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(d, static_cast<int32_t>(stop - i), &written,
                       reinterpret_cast<const char*>(s + i), static_cast<int32_t>(stop - i),
                       0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return decodeCarefully(s, length, i, stop, d);  // never, in fact
  d += written;
  return stop;
}

}  // namespace

std::size_t writeUtf8AsUtf16(std::string_view utf8, char16_t* out) {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const std::size_t length = utf8.size();
  char16_t* d = out;
  std::size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  // Whether the next block with multi-byte characters starts a stretch of them: only then is
  // its writing looked at, so that a long stretch of one writing pays for that once.
  bool stretchStarts = true;
  while (i < length) {
    // Sixteen ASCII bytes at a time, widened with two stores.
    if (i + 16 <= length) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const int ascii = _mm_movemask_epi8(chunk);
      if (ascii == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(chunk, zero));
        i += 16;
        d += 16;
        // An ASCII block: the run likely goes on, at twice the width where the processor can.
        if (kHasAvx2) {
          const std::size_t widened = widenAsciiWide(s + i, length - i, d);
          i += widened;
          d += widened;
        }
        stretchStarts = true;
        continue;
      }
      // Text of three-byte sequences goes to ICU, a stretch at a time; not the punctuation and
      // symbols of U+2000 to U+2FFF (a dash or a quotation mark in Latin text), which mostly
      // stand alone between characters this loop decodes faster.
      const uint8_t lead = s[i + static_cast<std::size_t>(__builtin_ctz(ascii))];
      if (stretchStarts && lead >= 0xE0 && lead < 0xF0 && lead != 0xE2) {
        i = decodeStretchWithIcu(s, length, i, d);
        continue;
      }
      // ASCII and two-byte sequences only: sixteen bytes at once (the 16 units it may write fit,
      // as there are never more units than bytes and 16 bytes are left). Not tried on a block
      // whose first multi-byte character is longer, which would fail it.
      if (kHasAvx2 && lead < 0xE0) {
        const int written = decodeTwoByteBlock(s + i, d);
        if (written >= 0) {
          i += 16;
          d += written;
          stretchStarts = false;
          continue;
        }
      }
    }
    stretchStarts = false;
    // A block with multi-byte characters: decoded as if well-formed, with the checks folded
    // into one flag instead of a branch each; a block found ill-formed (or cut short by the
    // end) is decoded again, carefully.
    const std::size_t start = i;
    char16_t* const startOut = d;
    const std::size_t end = i + 16 < length ? i + 16 : length;
    uint32_t bad = 0;
    while (i < end) {
      const uint32_t c = s[i];
      if (c < 0x80) {
        *d++ = static_cast<char16_t>(c);
        i += 1;
      } else if (c < 0xE0) {
        if (i + 1 >= length) {
          bad = 1;
          break;
        }
        const uint32_t b1 = s[i + 1];
        bad |= static_cast<uint32_t>(c < 0xC2) | ((b1 & 0xC0) ^ 0x80);
        *d++ = static_cast<char16_t>(((c & 0x1F) << 6) | (b1 & 0x3F));
        i += 2;
      } else if (c < 0xF0) {
        if (i + 2 >= length) {
          bad = 1;
          break;
        }
        const uint32_t b1 = s[i + 1];
        const uint32_t b2 = s[i + 2];
        bad |= static_cast<uint32_t>(b1 < kSecondLow3[c & 0xF]) |
               static_cast<uint32_t>(b1 > kSecondHigh3[c & 0xF]) | ((b2 & 0xC0) ^ 0x80);
        *d++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
        i += 3;
      } else {
        if (i + 3 >= length) {
          bad = 1;
          break;
        }
        const uint32_t b1 = s[i + 1];
        const uint32_t b2 = s[i + 2];
        const uint32_t b3 = s[i + 3];
        bad |= static_cast<uint32_t>(b1 < kSecondLow4[c & 7]) |
               static_cast<uint32_t>(b1 > kSecondHigh4[c & 7]) | static_cast<uint32_t>(c > 0xF4) |
               ((b2 & 0xC0) ^ 0x80) | ((b3 & 0xC0) ^ 0x80);
        const uint32_t cp =
            ((c & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
        *d++ = static_cast<char16_t>(U16_LEAD(cp));
        *d++ = static_cast<char16_t>(U16_TRAIL(cp));
        i += 4;
      }
    }
    if (bad != 0) {
      d = startOut;
      i = decodeCarefully(s, length, start, end, d);
    }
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
