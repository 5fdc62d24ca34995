// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillantra/export.h"
#include "quillantra/script/extracts_note_id.h"

namespace quillantra {

// Note identifiers as the example hosts write them: timestamps such as 202103041230 (minutes) or
// 20210401091500 (seconds) in a file name. The identifier is the first run of exactly 12 or 14
// ASCII digits that touches no other digit.
class QUILLANTRA_EXPORT TimestampNoteIDExtractor final : public ExtractsNoteID {
 public:
  // The identifier in `text`, if it holds one.
  [[nodiscard]] static std::optional<std::string> find(std::string_view text);
  std::optional<std::string> extractNoteID(const std::string& text) override { return find(text); }
};

}  // namespace quillantra
