#pragma once

#include <string>
#include <utility>
#include <variant>

#include "pathutils/filename.h"
#include "quillantra/export.h"

namespace quillantra {

// One note file change: write a new note file, or replace the content of the named one.
class QUILLANTRA_EXPORT FileMutation {
 public:
  struct Create {
    std::string content;
    bool operator==(const Create&) const = default;
  };
  struct Change {
    Filename filename;
    std::string content;
    bool operator==(const Change&) const = default;
  };
  using Value = std::variant<Create, Change>;

  [[nodiscard]] static FileMutation create(std::string content) {
    return FileMutation(Create{std::move(content)});
  }
  [[nodiscard]] static FileMutation change(Filename filename, std::string content) {
    return FileMutation(Change{std::move(filename), std::move(content)});
  }

  [[nodiscard]] const Value& value() const { return value_; }
  [[nodiscard]] const std::string& content() const {
    return std::visit([](const auto& m) -> const std::string& { return m.content; }, value_);
  }

  bool operator==(const FileMutation&) const = default;

 private:
  explicit FileMutation(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace quillantra
