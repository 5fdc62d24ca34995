// SPDX-License-Identifier: MIT
#pragma once

// Typed reading of a parsed JSON document, every error carrying the coding path of the faulty
// value. A JsonReader is a cheap view of one value of a JsonTree, which must outlive it and
// every reader derived from it; it makes no copy of the path on the way down, the tree
// knowing where each value sits.
//
//   // {"id": "com.example.x", "checksum": {"value": "ab12..."}}
//   std::expected<Record, DecodingError> readRecord(const JsonReader& json) {
//     auto id = QUILLANTRA_TRY(json.requiredString("id"));  // keyNotFound / valueNotFound /
//                                                           // typeMismatch, passed on
//     const JsonReader checksum = QUILLANTRA_TRY(json.required("checksum"));
//     auto value = QUILLANTRA_TRY(checksum.requiredString("value"));  // path: checksum.value
//     return Record{std::move(id), std::move(value)};
//   }
//
//   const JsonTree tree = QUILLANTRA_TRY(parseJsonTree(bytes));
//   auto record = readRecord(JsonReader(tree));
//
// Null counts as a missing value: a typed read of null fails with valueNotFound, and the
// optional reads give no value for a key that is absent or null.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillantra/base/internal/try.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/decoding/internal/json_tree.h"

namespace quillantra {

class JsonReader {
 public:
  // The root of `tree`, at the empty path.
  explicit JsonReader(const JsonTree& tree) : tree_(&tree) {}

  // Where this value sits, from the document's root.
  [[nodiscard]] CodingPath codingPath() const;
  [[nodiscard]] bool isNull() const { return node().type == JsonTree::Type::null; }

  // The value of `key` in this object, which may be null. Fails when this is not an object
  // (valueNotFound for null, else typeMismatch) or has no such key (keyNotFound, whose path
  // ends with the key).
  [[nodiscard]] std::expected<JsonReader, DecodingError> required(std::string_view key) const;
  // The value of `key` in this object; no value when the key is absent or null. Fails only
  // when this is not an object.
  [[nodiscard]] std::expected<std::optional<JsonReader>, DecodingError> optional(
      std::string_view key) const;

  // This value as the named JSON type: valueNotFound for null, typeMismatch ("expected a
  // string, found a number") for any other type.
  [[nodiscard]] std::expected<std::string, DecodingError> string() const;
  // The same without a copy: the text lives as long as the tree.
  [[nodiscard]] std::expected<std::string_view, DecodingError> stringView() const;
  [[nodiscard]] std::expected<bool, DecodingError> boolean() const;
  // This value itself, checked to be an object.
  [[nodiscard]] std::expected<JsonReader, DecodingError> object() const;
  // The elements of this array in order, each with its index appended to the path.
  [[nodiscard]] std::expected<std::vector<JsonReader>, DecodingError> elements() const;

  // Each element of this array read by `read` (a callable taking a const JsonReader& and
  // returning std::expected<T, E>); the first failing element's error. E must be
  // constructible from DecodingError, the error of a value that is no array.
  template <typename T, typename E = DecodingError, typename Read>
  [[nodiscard]] std::expected<std::vector<T>, E> arrayOf(Read&& read) const;

  [[nodiscard]] std::expected<std::string, DecodingError> requiredString(
      std::string_view key) const;
  [[nodiscard]] std::expected<std::optional<std::string>, DecodingError> optionalString(
      std::string_view key) const;
  [[nodiscard]] std::expected<bool, DecodingError> requiredBool(std::string_view key) const;
  [[nodiscard]] std::expected<std::optional<bool>, DecodingError> optionalBool(
      std::string_view key) const;

  // Errors located at this value, for checks of the caller's own.
  [[nodiscard]] DecodingError dataCorrupted(std::string description) const;
  // valueNotFound when this is null, else typeMismatch: "expected <expected>, found a number".
  [[nodiscard]] DecodingError typeMismatch(std::string_view expected) const;

 private:
  JsonReader(const JsonReader& parent, std::size_t index) : tree_(parent.tree_), index_(index) {}

  [[nodiscard]] const JsonTree::Node& node() const { return tree_->node(index_); }
  // The path of the member `key` of this object.
  [[nodiscard]] CodingPath memberPath(std::string_view key) const;

  const JsonTree* tree_;
  std::size_t index_ = 0;
};

// "null", "a boolean", "a number", "a string", "an array", "an object".
[[nodiscard]] std::string_view jsonTypeDescription(JsonTree::Type type);

template <typename T, typename E, typename Read>
std::expected<std::vector<T>, E> JsonReader::arrayOf(Read&& read) const {
  if (node().type != JsonTree::Type::array) return std::unexpected(E(typeMismatch("an array")));
  std::vector<T> out;
  const std::size_t end = node().end;
  for (std::size_t child = JsonTree::firstChild(index_); child < end;
       child = tree_->nextSibling(child)) {
    out.push_back(QUILLANTRA_TRY(read(JsonReader(*this, child))));
  }
  return out;
}

}  // namespace quillantra
