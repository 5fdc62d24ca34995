// SPDX-License-Identifier: MIT
#include "quillantra/store/installed_plugin_json.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "quillantra/base/internal/try.h"
#include "quillantra/decoding/internal/json_reader.h"
#include "quillantra/decoding/internal/json_text.h"

namespace quillantra {
namespace {

// Converts records of enabled plugins to JSON text and back, singly or as a list. A record has the
// form {"id": "a", "checksum": {"value": "b"}}, with the checksum nested in its own object.
// Decoding parses the text into a tree and then reads the required members, and the first error
// met ends it and is returned; the list functions reuse the single-record conversions for their
// items.
std::expected<InstalledPlugin, DecodingError> readInstalledPlugin(const JsonReader& json) {
  auto id = QUILLANTRA_TRY(QUILLANTRA_TRY(json.required("id")).string());
  auto checksum = QUILLANTRA_TRY(QUILLANTRA_TRY(json.required("checksum")).requiredString("value"));
  return InstalledPlugin(PluginIdentifier(std::move(id)), Checksum(std::move(checksum)));
}

// An ordered object keeps "id" before "checksum" as written.
nlohmann::ordered_json toJson(const InstalledPlugin& record) {
  nlohmann::ordered_json checksum = nlohmann::ordered_json::object();
  checksum["value"] = record.checksum().value();
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = record.id().rawValue();
  json["checksum"] = std::move(checksum);
  return json;
}

// Non-ASCII characters are written as they are. Invalid UTF-8 is replaced by U+FFFD, where the
// library's default handler would throw from dump.
std::string text(const nlohmann::ordered_json& json, int indent) {
  return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string encodeInstalledPlugin(const InstalledPlugin& record) {
  // An indent of -1 puts the record on a single line with no trailing newline, unlike the list
  // form.
  return text(toJson(record), -1);
}

std::expected<InstalledPlugin, DecodingError> decodeInstalledPlugin(std::string_view json) {
  auto tree = parseJsonTree(json);
  if (!tree) return std::unexpected(std::move(tree).error());
  return readInstalledPlugin(JsonReader(*tree));
}

std::string encodeInstalledPlugins(std::span<const InstalledPlugin> records) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const InstalledPlugin& record : records) array.push_back(toJson(record));
  // No records give "[]" and a newline, which is still a valid list.
  return text(array, 2) + "\n";
}

std::expected<std::vector<InstalledPlugin>, DecodingError> decodeInstalledPlugins(
    std::string_view json) {
  auto tree = parseJsonTree(json);
  if (!tree) return std::unexpected(std::move(tree).error());
  return JsonReader(*tree).arrayOf<InstalledPlugin>(
      [](const JsonReader& item) { return readInstalledPlugin(item); });
}

}  // namespace quillantra
