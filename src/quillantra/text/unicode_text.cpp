// SPDX-License-Identifier: MIT
#include "quillantra/text/internal/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace quillantra {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const icu::Normalizer2* nfcNormalizer() {
  // ICU hands out a process-wide singleton; it is safe to use from several threads.
  static const icu::Normalizer2* normalizer = [] {
    UErrorCode status = U_ZERO_ERROR;
    return icu::Normalizer2::getNFCInstance(status);
  }();
  return normalizer;
}

// Replaces every ill-formed sequence by U+FFFD, so that ICU's UTF-8 entry points see
// well-formed input and equal texts stay equal whichever way they were damaged.
std::string sanitized(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Most text is ASCII: eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t chunk;
      std::memcpy(&chunk, s + i, 8);
      if (chunk & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes the length and the range of the second byte, which rules out
    // overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + 1 >= n || s[i + 1] < low || s[i + 1] > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (i + k >= n || s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return std::nullopt;
}

bool isValidUtf8(std::string_view text) { return !firstInvalidUtf8(text); }

std::string nfc(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  std::string valid = isValidUtf8(text) ? std::string(text) : sanitized(text);
  const icu::Normalizer2* normalizer = nfcNormalizer();
  UErrorCode status = U_ZERO_ERROR;
  if (normalizer == nullptr) return valid;
  if (normalizer->isNormalizedUTF8(
          icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())), status) &&
      U_SUCCESS(status)) {
    return valid;
  }
  status = U_ZERO_ERROR;
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  normalizer->normalizeUTF8(0, icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) return valid;
  return out;
}

bool textEquals(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return nfc(a) == nfc(b);
}

std::strong_ordering textCompare(std::string_view a, std::string_view b) {
  // UTF-8 preserves scalar-value order under byte comparison, so comparing the NFC forms
  // byte by byte (as unsigned) orders by scalar values.
  auto compareBytes = [](std::string_view x, std::string_view y) {
    const int r = x.compare(y);  // char_traits<char>::compare compares as unsigned char
    return r < 0 ? std::strong_ordering::less
                 : (r > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  };
  if (isAscii(a) && isAscii(b)) return compareBytes(a, b);
  return compareBytes(nfc(a), nfc(b));
}

std::size_t textHash(std::string_view text) {
  if (isAscii(text)) return std::hash<std::string_view>{}(text);
  return std::hash<std::string>{}(nfc(text));
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string cutToBytes(std::string text, std::size_t bytes) {
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
  if (text.size() <= bytes) return text;
  std::size_t end = bytes >= kEllipsis.size() ? bytes - kEllipsis.size() : 0;
  // Back to the first byte of a character, so no UTF-8 sequence is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  text += kEllipsis;
  return text;
}

}  // namespace quillantra
