// SPDX-License-Identifier: MIT
#include "quillantra/host/timestamp_note_id_extractor.h"

namespace quillantra {

std::optional<std::string> TimestampNoteIDExtractor::find(std::string_view text) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isDigit(text[i])) {
      ++i;
      continue;
    }
    // A whole run of digits; only its full length counts.
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    const std::size_t length = i - start;
    if (length == 12 || length == 14) return std::string(text.substr(start, length));
  }
  return std::nullopt;
}

}  // namespace quillantra
