// SPDX-License-Identifier: MIT
#include "quillantra/presentation/sortable.h"

#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <cstdint>
#include <cstring>

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

namespace {

// Valid UTF-8 made only of code points below U+0300, where NFC's first combining marks start:
// such text is in NFC. Checked without ICU, as it is met on every comparison of a sort.
bool isBelowCombiningMarks(std::string_view text) {
  std::size_t i = 0;
  // Eight ASCII bytes at a time: the common case for titles.
  for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) continue;
    // Lead bytes 0xC2 to 0xCB start U+0080 to U+02FF.
    if (byte < 0xC2 || byte > 0xCB || i + 1 == text.size()) return false;
    const auto next = static_cast<unsigned char>(text[++i]);
    if (next < 0x80 || next > 0xBF) return false;
  }
  return true;
}

bool isNfcUtf8(std::string_view text) {
  if (isBelowCombiningMarks(text)) return true;
  if (!isValidUtf8(text)) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const bool normalized = nfc->isNormalizedUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
  return U_SUCCESS(status) && normalized;
}

}  // namespace

std::strong_ordering titleCompare(std::string_view a, std::string_view b) {
  // Titles longer than ICU's int32_t lengths take the general path.
  constexpr std::size_t kFastPathLimit = 1 << 20;
  if (a.size() < kFastPathLimit && b.size() < kFastPathLimit && isNfcUtf8(a) && isNfcUtf8(b)) {
    // char_traits<char> compares as unsigned char, so this is UTF-8 byte order, which is
    // scalar value order.
    return a.compare(b) <=> 0;
  }
  return textCompare(a, b);
}

}  // namespace quillantra
