// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quillantra/script/text_effect.h"

namespace quillantra {

// The run's `output.insert`: what the script writes to `text`. Lives for one run (or as long
// as a script object holds it).
class InsertTextCollector {
 public:
  [[nodiscard]] static std::shared_ptr<InsertTextCollector> make() {
    return std::shared_ptr<InsertTextCollector>(new InsertTextCollector());
  }

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] bool textDidChange() const { return textDidChange_; }
  // Every write counts, the empty string and the value already held included.
  void setText(std::string text) {
    text_ = std::move(text);
    textDidChange_ = true;
  }

  [[nodiscard]] TextMutation mutation() const { return TextMutation::insert(text_); }
  // The insertion, once the script wrote `text`.
  [[nodiscard]] std::optional<TextEffect> effect() const {
    if (!textDidChange_) return std::nullopt;
    return TextEffect{mutation()};
  }

 private:
  InsertTextCollector() = default;
  bool textDidChange_ = false;
  std::string text_;
};

}  // namespace quillantra
