#include "version/version.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "version/safe_subscript.h"

namespace quillantra {
namespace {

constexpr std::size_t kMaxCuts = 3;

// Splits at ".", where "." is a whole grapheme cluster: a full stop followed by a combining
// mark is part of its piece. Empty pieces are kept.
std::vector<icu::UnicodeString> pieces(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::vector<icu::UnicodeString> result;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    result.push_back(u);
    return result;
  }
  breaks->setText(u);
  int32_t pieceStart = 0;
  int32_t start = breaks->first();
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE && result.size() < kMaxCuts;
       start = end, end = breaks->next()) {
    if (end - start == 1 && u.charAt(start) == u'.') {
      result.push_back(icu::UnicodeString(u, pieceStart, start - pieceStart));
      pieceStart = end;
    }
  }
  result.push_back(icu::UnicodeString(u, pieceStart));
  return result;
}

// An optionally signed run of ASCII digits whose absolute value fits a signed 64-bit number.
std::optional<int64_t> absoluteNumber(const icu::UnicodeString& piece) {
  const int32_t length = piece.length();
  int32_t i = 0;
  // The sign does not matter: the reader keeps absolute values.
  if (i < length && (piece.charAt(i) == u'+' || piece.charAt(i) == u'-')) ++i;
  if (i == length) return std::nullopt;
  // Accumulate as a negative number so that the full signed range is readable.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < length; ++i) {
    const char16_t c = piece.charAt(i);
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (value == kMin) return std::nullopt;  // neither +2^63 nor |-2^63| fits
  return -value;
}

}  // namespace

std::expected<Version, Version::ParsingError> Version::fromString(std::string_view text) {
  std::vector<int64_t> numbers;
  for (const auto& piece : pieces(text)) {
    if (auto n = absoluteNumber(piece)) numbers.push_back(*n);
  }
  if (numbers.empty()) {
    return std::unexpected(
        ParsingError{"Version.init(string:) expects to find at least one number"});
  }
  return Version(numbers[0], safeSubscript(numbers, 1).value_or(0),
                 safeSubscript(numbers, 2).value_or(0));
}

std::string Version::string() const {
  return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(patch_);
}

}  // namespace quillantra
