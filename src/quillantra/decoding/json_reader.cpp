// SPDX-License-Identifier: MIT
#include "quillantra/decoding/internal/json_reader.h"

#include <algorithm>

#include "quillantra/decoding/internal/json_text.h"

namespace quillantra {

// Reads typed values out of a JsonTree, where a reader is a node index plus access to the tree.
// The typed reads first compare the node's type with the one wanted and build their error through
// typeMismatch, which turns a null into valueNotFound. The keyed reads look a member up and give
// back a reader on its node, and requiredString, optionalBool and the like chain such a lookup
// with a typed read. Paths are not stored in the reader: codingPath rebuilds them from the parent
// links.
std::string_view jsonTypeDescription(JsonTree::Type type) {
  switch (type) {
    case JsonTree::Type::null:
      return "null";
    case JsonTree::Type::boolean:
      return "a boolean";
    case JsonTree::Type::integer:
    case JsonTree::Type::unsignedInteger:
    case JsonTree::Type::floating:
      return "a number";
    case JsonTree::Type::string:
      return "a string";
    case JsonTree::Type::array:
      return "an array";
    case JsonTree::Type::object:
      return "an object";
  }
  return "an unknown value";
}

CodingPath JsonReader::codingPath() const {
  // The keys from this value up to the root, then reversed; one allocation.
  std::size_t depth = 0;
  // The root is the one node without a parent, so the walk ends there and the root adds nothing:
  // its own path is empty.
  for (std::size_t i = index_; tree_->node(i).parent != JsonTree::kNoParent;
       i = tree_->node(i).parent) {
    ++depth;
  }
  CodingPath path;
  // The spare slot is for the key that memberPath appends to the returned path.
  path.reserve(depth + 1);
  for (std::size_t i = index_; tree_->node(i).parent != JsonTree::kNoParent;
       i = tree_->node(i).parent) {
    const JsonTree::Node& node = tree_->node(i);
    // The parent's type decides what a step is called: a key under an object, an index under an
    // array. For the 1 in {"a": [5, {"b": 1}]} the walk collects "b", 1, "a", which the reverse
    // turns into "a", 1, "b".
    if (tree_->node(node.parent).type == JsonTree::Type::object) {
      path.emplace_back(std::string(tree_->key(i)));
    } else {
      path.emplace_back(node.index);
    }
  }
  std::reverse(path.begin(), path.end());
  return path;
}

CodingPath JsonReader::memberPath(std::string_view key) const {
  CodingPath path = codingPath();
  path.emplace_back(std::string(key));
  return path;
}

DecodingError JsonReader::dataCorrupted(std::string description) const {
  return DecodingError{DecodingError::Kind::dataCorrupted, codingPath(), std::move(description)};
}

DecodingError JsonReader::typeMismatch(std::string_view expected) const {
  const auto kind =
      isNull() ? DecodingError::Kind::valueNotFound : DecodingError::Kind::typeMismatch;
  return DecodingError{kind, codingPath(),
                       "expected " + std::string(expected) + ", found " +
                           std::string(jsonTypeDescription(node().type))};
}

std::expected<JsonReader, DecodingError> JsonReader::object() const {
  if (node().type != JsonTree::Type::object) return std::unexpected(typeMismatch("an object"));
  return *this;
}

std::expected<JsonReader, DecodingError> JsonReader::required(std::string_view key) const {
  if (node().type != JsonTree::Type::object) return std::unexpected(typeMismatch("an object"));
  const auto found = tree_->member(index_, key);
  if (!found) {
    // A missing key has no node to walk up from, so the path is this object's own with the key
    // added.
    return std::unexpected(DecodingError{DecodingError::Kind::keyNotFound, memberPath(key),
                                         "no value for required key " + jsonQuoted(key)});
  }
  return JsonReader(*this, *found);
}

std::expected<std::optional<JsonReader>, DecodingError> JsonReader::optional(
    std::string_view key) const {
  if (node().type != JsonTree::Type::object) return std::unexpected(typeMismatch("an object"));
  const auto found = tree_->member(index_, key);
  // A value of the wrong type still counts as present here; it is the typed read that follows, as
  // in optionalString, that refuses it.
  if (!found || tree_->node(*found).type == JsonTree::Type::null) {
    return std::optional<JsonReader>();
  }
  return std::optional<JsonReader>(JsonReader(*this, *found));
}

std::expected<std::string_view, DecodingError> JsonReader::stringView() const {
  if (node().type != JsonTree::Type::string) return std::unexpected(typeMismatch("a string"));
  // The text is not copied, so the view is good only while the tree's storage lives; string()
  // gives an owned copy.
  return tree_->string(index_);
}

std::expected<std::string, DecodingError> JsonReader::string() const {
  if (node().type != JsonTree::Type::string) return std::unexpected(typeMismatch("a string"));
  return std::string(tree_->string(index_));
}

std::expected<bool, DecodingError> JsonReader::boolean() const {
  if (node().type != JsonTree::Type::boolean) return std::unexpected(typeMismatch("a boolean"));
  return node().boolean;
}

std::expected<std::vector<JsonReader>, DecodingError> JsonReader::elements() const {
  if (node().type != JsonTree::Type::array) return std::unexpected(typeMismatch("an array"));
  std::vector<JsonReader> out;
  const std::size_t end = node().end;
  // Stepping from sibling to sibling passes over whatever is nested in an element: [[1], 2] gives
  // two readers, not three.
  for (std::size_t child = JsonTree::firstChild(index_); child < end;
       child = tree_->nextSibling(child)) {
    out.push_back(JsonReader(*this, child));
  }
  return out;
}

std::expected<std::string, DecodingError> JsonReader::requiredString(std::string_view key) const {
  return QUILLANTRA_TRY(required(key)).string();
}

std::expected<std::optional<std::string>, DecodingError> JsonReader::optionalString(
    std::string_view key) const {
  const std::optional<JsonReader> value = QUILLANTRA_TRY(optional(key));
  // Absent and null end here as success without a value, so the read below can fail only for a
  // wrong type.
  if (!value) return std::optional<std::string>();
  return std::optional<std::string>(QUILLANTRA_TRY(value->string()));
}

std::expected<bool, DecodingError> JsonReader::requiredBool(std::string_view key) const {
  return QUILLANTRA_TRY(required(key)).boolean();
}

std::expected<std::optional<bool>, DecodingError> JsonReader::optionalBool(
    std::string_view key) const {
  const std::optional<JsonReader> value = QUILLANTRA_TRY(optional(key));
  if (!value) return std::optional<bool>();
  return std::optional<bool>(QUILLANTRA_TRY(value->boolean()));
}

}  // namespace quillantra
