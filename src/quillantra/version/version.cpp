// SPDX-License-Identifier: MIT
#include "quillantra/version/version.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "quillantra/version/internal/safe_subscript.h"

namespace quillantra {
namespace {

constexpr std::size_t kMaxCuts = 3;

// The numbers of a version's pieces; there are never more than kMaxCuts + 1, so they are kept
// in place rather than on the heap.
class Numbers {
 public:
  using value_type = int64_t;
  void push_back(int64_t n) { values_[size_++] = n; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  int64_t operator[](std::size_t i) const { return values_[i]; }

 private:
  std::array<int64_t, kMaxCuts + 1> values_{};
  std::size_t size_ = 0;
};

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// An optionally signed run of ASCII digits whose absolute value fits a signed 64-bit number.
template <typename CharView>
std::optional<int64_t> absoluteNumber(CharView piece) {
  const std::size_t length = piece.size();
  std::size_t i = 0;
  // The sign does not matter: the reader keeps absolute values.
  if (i < length && (piece[i] == '+' || piece[i] == '-')) ++i;
  if (i == length) return std::nullopt;
  // Accumulate as a negative number so that the full signed range is readable.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < length; ++i) {
    const auto c = piece[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = static_cast<int>(c - '0');
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (value == kMin) return std::nullopt;  // neither +2^63 nor |-2^63| fits
  return -value;
}

// ASCII text: every "." is a user-perceived character of its own, so plain cuts will do.
Numbers numbersOfAscii(std::string_view text) {
  Numbers numbers;
  std::size_t cuts = 0;
  std::size_t pieceStart = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool atEnd = i == text.size();
    if (atEnd || (text[i] == '.' && cuts < kMaxCuts)) {
      if (auto n = absoluteNumber(text.substr(pieceStart, i - pieceStart))) numbers.push_back(*n);
      if (atEnd) break;
      ++cuts;
      pieceStart = i + 1;
    }
  }
  return numbers;
}

// Other text: "." cuts only where it is a whole grapheme cluster, so a full stop followed by a
// combining mark stays part of its piece. Each thread keeps its own break iterator, since
// making one costs far more than reading a version.
Numbers numbersOfUnicode(std::string_view text) {
  thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::vector<icu::UnicodeString> pieces;
  if (!breaks) {
    pieces.push_back(u);
  } else {
    breaks->setText(u);
    int32_t pieceStart = 0;
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE && pieces.size() < kMaxCuts;
         start = end, end = breaks->next()) {
      if (end - start == 1 && u.charAt(start) == u'.') {
        pieces.emplace_back(u, pieceStart, start - pieceStart);
        pieceStart = end;
      }
    }
    pieces.emplace_back(u, pieceStart);
  }
  Numbers numbers;
  for (const auto& piece : pieces) {
    if (auto n = absoluteNumber(
            std::u16string_view(piece.getBuffer(), static_cast<std::size_t>(piece.length())))) {
      numbers.push_back(*n);
    }
  }
  return numbers;
}

}  // namespace

std::expected<Version, Version::ParsingError> Version::fromString(std::string_view text) {
  const Numbers numbers = isAscii(text) ? numbersOfAscii(text) : numbersOfUnicode(text);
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
