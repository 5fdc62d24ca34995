// SPDX-License-Identifier: MIT
#include "quillantra/decoding/json_reader.h"

#include <algorithm>

#include "quillantra/decoding/json_text.h"

namespace quillantra {

struct JsonReader::Owned {
  JsonTree tree;
  CodingPath base;
};

JsonReader::JsonReader(const nlohmann::json& value, CodingPath codingPath) {
  auto owned = std::make_shared<Owned>(Owned{JsonTree::from(value), std::move(codingPath)});
  tree_ = &owned->tree;
  if (!owned->base.empty()) base_ = &owned->base;
  owned_ = std::move(owned);
}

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
    case JsonTree::Type::binary:
      return "binary data";
    case JsonTree::Type::discarded:
      return "a discarded value";
  }
  return "an unknown value";
}

CodingPath JsonReader::codingPath() const {
  // The keys from this value up to the root, then reversed; one allocation.
  std::size_t depth = 0;
  for (std::size_t i = index_; tree_->node(i).parent != JsonTree::kNoParent;
       i = tree_->node(i).parent) {
    ++depth;
  }
  CodingPath path;
  path.reserve((base_ != nullptr ? base_->size() : 0) + depth + 1);
  if (base_ != nullptr) path.insert(path.end(), base_->begin(), base_->end());
  const std::size_t first = path.size();
  for (std::size_t i = index_; tree_->node(i).parent != JsonTree::kNoParent;
       i = tree_->node(i).parent) {
    const JsonTree::Node& node = tree_->node(i);
    if (tree_->node(node.parent).type == JsonTree::Type::object) {
      path.emplace_back(std::string(tree_->key(i)));
    } else {
      path.emplace_back(node.index);
    }
  }
  std::reverse(path.begin() + static_cast<std::ptrdiff_t>(first), path.end());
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
    return std::unexpected(DecodingError{DecodingError::Kind::keyNotFound, memberPath(key),
                                         "no value for required key " + jsonQuoted(key)});
  }
  return JsonReader(*this, *found);
}

std::expected<std::optional<JsonReader>, DecodingError> JsonReader::optional(
    std::string_view key) const {
  if (node().type != JsonTree::Type::object) return std::unexpected(typeMismatch("an object"));
  const auto found = tree_->member(index_, key);
  if (!found || tree_->node(*found).type == JsonTree::Type::null) {
    return std::optional<JsonReader>();
  }
  return std::optional<JsonReader>(JsonReader(*this, *found));
}

std::expected<std::string_view, DecodingError> JsonReader::stringView() const {
  if (node().type != JsonTree::Type::string) return std::unexpected(typeMismatch("a string"));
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
  for (std::size_t child = JsonTree::firstChild(index_); child < end;
       child = tree_->nextSibling(child)) {
    out.push_back(JsonReader(*this, child));
  }
  return out;
}

std::expected<std::string, DecodingError> JsonReader::requiredString(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(std::move(value).error());
  return value->string();
}

std::expected<std::optional<std::string>, DecodingError> JsonReader::optionalString(
    std::string_view key) const {
  auto value = optional(key);
  if (!value) return std::unexpected(std::move(value).error());
  if (!*value) return std::optional<std::string>();
  auto text = (*value)->string();
  if (!text) return std::unexpected(std::move(text).error());
  return std::optional<std::string>(std::move(*text));
}

std::expected<bool, DecodingError> JsonReader::requiredBool(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(std::move(value).error());
  return value->boolean();
}

std::expected<std::optional<bool>, DecodingError> JsonReader::optionalBool(
    std::string_view key) const {
  auto value = optional(key);
  if (!value) return std::unexpected(std::move(value).error());
  if (!*value) return std::optional<bool>();
  auto flag = (*value)->boolean();
  if (!flag) return std::unexpected(std::move(flag).error());
  return std::optional<bool>(*flag);
}

}  // namespace quillantra
