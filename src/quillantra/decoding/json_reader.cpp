#include "quillantra/decoding/json_reader.h"

#include "quillantra/decoding/json_text.h"

namespace quillantra {
namespace {

// One allocation: copying the path and then appending would allocate twice.
CodingPath appended(const CodingPath& path, CodingKey key) {
  CodingPath out;
  out.reserve(path.size() + 1);
  out.insert(out.end(), path.begin(), path.end());
  out.push_back(std::move(key));
  return out;
}

}  // namespace

std::string_view jsonTypeDescription(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::binary:
      return "binary data";
    case nlohmann::json::value_t::discarded:
      return "a discarded value";
  }
  return "an unknown value";
}

DecodingError JsonReader::dataCorrupted(std::string description) const {
  return DecodingError{DecodingError::Kind::dataCorrupted, codingPath_, std::move(description)};
}

DecodingError JsonReader::typeMismatch(std::string_view expected) const {
  const auto kind =
      isNull() ? DecodingError::Kind::valueNotFound : DecodingError::Kind::typeMismatch;
  return DecodingError{
      kind, codingPath_,
      "expected " + std::string(expected) + ", found " + std::string(jsonTypeDescription(*value_))};
}

std::expected<JsonReader, DecodingError> JsonReader::object() const {
  if (!value_->is_object()) return std::unexpected(typeMismatch("an object"));
  return *this;
}

std::expected<JsonReader, DecodingError> JsonReader::required(std::string_view key) const {
  if (!value_->is_object()) return std::unexpected(typeMismatch("an object"));
  const auto found = value_->find(key);
  if (found == value_->end()) {
    return std::unexpected(DecodingError{DecodingError::Kind::keyNotFound,
                                         appended(codingPath_, std::string(key)),
                                         "no value for required key " + jsonQuoted(key)});
  }
  return JsonReader(*found, appended(codingPath_, std::string(key)));
}

std::expected<std::optional<JsonReader>, DecodingError> JsonReader::optional(
    std::string_view key) const {
  if (!value_->is_object()) return std::unexpected(typeMismatch("an object"));
  const auto found = value_->find(key);
  if (found == value_->end() || found->is_null()) return std::optional<JsonReader>();
  return std::optional<JsonReader>(JsonReader(*found, appended(codingPath_, std::string(key))));
}

std::expected<std::string, DecodingError> JsonReader::string() const {
  if (!value_->is_string()) return std::unexpected(typeMismatch("a string"));
  return value_->get_ref<const std::string&>();
}

std::expected<bool, DecodingError> JsonReader::boolean() const {
  if (!value_->is_boolean()) return std::unexpected(typeMismatch("a boolean"));
  return value_->get<bool>();
}

std::expected<std::vector<JsonReader>, DecodingError> JsonReader::elements() const {
  if (!value_->is_array()) return std::unexpected(typeMismatch("an array"));
  std::vector<JsonReader> out;
  out.reserve(value_->size());
  std::size_t index = 0;
  for (const auto& element : *value_) {
    out.emplace_back(element, appended(codingPath_, index++));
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
