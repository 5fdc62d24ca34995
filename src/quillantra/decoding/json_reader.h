#pragma once

// Typed reading of a parsed JSON value, every error carrying the coding path of the faulty
// value. A JsonReader is a cheap view: it points into the nlohmann::json it was made from,
// which must outlive it and every reader derived from it.
//
//   // {"id": "com.example.x", "checksum": {"value": "ab12..."}}
//   std::expected<Record, DecodingError> readRecord(const JsonReader& json) {
//     auto id = json.requiredString("id");            // keyNotFound / valueNotFound / typeMismatch
//     if (!id) return std::unexpected(std::move(id).error());
//     auto checksum = json.required("checksum");
//     if (!checksum) return std::unexpected(std::move(checksum).error());
//     auto value = checksum->requiredString("value");  // error path: checksum.value
//     if (!value) return std::unexpected(std::move(value).error());
//     return Record{*id, *value};
//   }
//
//   auto json = parseJson(bytes);
//   if (!json) return std::unexpected(std::move(json).error());
//   auto record = readRecord(JsonReader(*json));
//
// Null counts as a missing value: a typed read of null fails with valueNotFound, and the
// optional reads give no value for a key that is absent or null.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillantra/decoding/decoding_error.h"

namespace quillantra {

class JsonReader {
 public:
  explicit JsonReader(const nlohmann::json& value, CodingPath codingPath = {})
      : value_(&value), codingPath_(std::move(codingPath)) {}

  [[nodiscard]] const nlohmann::json& json() const { return *value_; }
  [[nodiscard]] const CodingPath& codingPath() const { return codingPath_; }
  [[nodiscard]] bool isNull() const { return value_->is_null(); }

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
  const nlohmann::json* value_;
  CodingPath codingPath_;
};

// "null", "a boolean", "a number", "a string", "an array", "an object".
[[nodiscard]] std::string_view jsonTypeDescription(const nlohmann::json& value);

template <typename T, typename E, typename Read>
std::expected<std::vector<T>, E> JsonReader::arrayOf(Read&& read) const {
  auto items = elements();
  if (!items) return std::unexpected(E(std::move(items).error()));
  std::vector<T> out;
  out.reserve(items->size());
  for (const JsonReader& item : *items) {
    auto value = read(item);
    if (!value) return std::unexpected(std::move(value).error());
    out.push_back(std::move(*value));
  }
  return out;
}

}  // namespace quillantra
