// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "quillantra/export.h"

namespace quillantra {

// One change of the host's text. Its only kind: insert (type) a string at the cursor.
class QUILLANTRA_EXPORT TextMutation {
 public:
  // Insert a text into the host's text.
  struct Insert {
    // The text to insert.
    std::string text;
    bool operator==(const Insert&) const = default;
  };

  // Insert `text`.
  [[nodiscard]] static TextMutation insert(std::string text) {
    return TextMutation(Insert{std::move(text)});
  }

  // The change: an insertion.
  [[nodiscard]] const std::variant<Insert>& value() const { return value_; }
  // The text to insert.
  [[nodiscard]] const std::string& text() const { return std::get<Insert>(value_).text; }

  bool operator==(const TextMutation&) const = default;

 private:
  explicit TextMutation(std::variant<Insert> value) : value_(std::move(value)) {}
  std::variant<Insert> value_;
};

}  // namespace quillantra
