// SPDX-License-Identifier: MIT
#include "quillantra/store/installed_plugin_json.h"

namespace quillantra {

std::expected<PluginIdentifier, DecodingError> decodePluginIdentifier(const JsonReader& json) {
  auto rawValue = json.string();
  if (!rawValue) return std::unexpected(std::move(rawValue).error());
  return PluginIdentifier(std::move(*rawValue));
}

std::expected<Checksum, DecodingError> decodeChecksum(const JsonReader& json) {
  auto value = json.requiredString("value");
  if (!value) return std::unexpected(std::move(value).error());
  return Checksum(std::move(*value));
}

std::expected<InstalledPlugin, DecodingError> decodeInstalledPlugin(const JsonReader& json) {
  auto idJson = json.required("id");
  if (!idJson) return std::unexpected(std::move(idJson).error());
  auto id = decodePluginIdentifier(*idJson);
  if (!id) return std::unexpected(std::move(id).error());
  auto checksumJson = json.required("checksum");
  if (!checksumJson) return std::unexpected(std::move(checksumJson).error());
  auto checksum = decodeChecksum(*checksumJson);
  if (!checksum) return std::unexpected(std::move(checksum).error());
  return InstalledPlugin(std::move(*id), std::move(*checksum));
}

nlohmann::ordered_json encodeJson(const PluginIdentifier& id) { return id.rawValue(); }

nlohmann::ordered_json encodeJson(const Checksum& checksum) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["value"] = checksum.value();
  return json;
}

nlohmann::ordered_json encodeJson(const InstalledPlugin& installed) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = encodeJson(installed.id());
  json["checksum"] = encodeJson(installed.checksum());
  return json;
}

}  // namespace quillantra
