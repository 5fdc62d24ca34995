// SPDX-License-Identifier: MIT
#include "quillantra/text/unicode_text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>

#include <algorithm>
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

bool isValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  int64_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    // U8_NEXT takes int32_t positions; walk large texts in windows.
    const int32_t window = static_cast<int32_t>(std::min<int64_t>(length - i, 1 << 30));
    int32_t j = 0;
    U8_NEXT(s + i, j, window, c);
    if (c < 0) return false;
    i += j;
  }
  return true;
}

std::string nfc(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  std::string valid = isValidUtf8(text) ? std::string(text) : sanitized(text);
  const icu::Normalizer2* normalizer = nfcNormalizer();
  UErrorCode status = U_ZERO_ERROR;
  if (normalizer == nullptr) return valid;
  if (normalizer->isNormalizedUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())),
                                   status) &&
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

}  // namespace quillantra
