// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "quillantra/export.h"
#include "quillantra/pathutils/filename.h"

namespace quillantra {

// One note file change: write a new note file, or replace the content of the named one.
class QUILLANTRA_EXPORT FileMutation {
 public:
  // Create a new note file.
  struct Create {
    // The new file's content.
    std::string content;
    bool operator==(const Create&) const = default;
  };
  // Replace the content of an existing note file.
  struct Change {
    // The name of the note file, as the manifest declares it.
    Filename filename;
    // The file's new content.
    std::string content;
    bool operator==(const Change&) const = default;
  };
  // A creation or a change.
  using Value = std::variant<Create, Change>;

  // A new note file with `content`.
  [[nodiscard]] static FileMutation create(std::string content) {
    return FileMutation(Create{std::move(content)});
  }
  // The note file `filename` with the new `content`.
  [[nodiscard]] static FileMutation change(Filename filename, std::string content) {
    return FileMutation(Change{std::move(filename), std::move(content)});
  }

  // A creation or a change.
  [[nodiscard]] const Value& value() const { return value_; }
  // The content to write, whichever the kind.
  [[nodiscard]] const std::string& content() const {
    return std::visit([](const auto& m) -> const std::string& { return m.content; }, value_);
  }

  bool operator==(const FileMutation&) const = default;

 private:
  explicit FileMutation(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace quillantra
