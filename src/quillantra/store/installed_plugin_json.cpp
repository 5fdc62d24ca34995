// SPDX-License-Identifier: MIT
#include "quillantra/store/installed_plugin_json.h"

#include "quillantra/base/try.h"

namespace quillantra {

std::expected<PluginIdentifier, DecodingError> decodePluginIdentifier(const JsonReader& json) {
  return PluginIdentifier(QUILLANTRA_TRY(json.string()));
}

std::expected<Checksum, DecodingError> decodeChecksum(const JsonReader& json) {
  return Checksum(QUILLANTRA_TRY(json.requiredString("value")));
}

std::expected<InstalledPlugin, DecodingError> decodeInstalledPlugin(const JsonReader& json) {
  auto id = QUILLANTRA_TRY(decodePluginIdentifier(QUILLANTRA_TRY(json.required("id"))));
  auto checksum = QUILLANTRA_TRY(decodeChecksum(QUILLANTRA_TRY(json.required("checksum"))));
  return InstalledPlugin(std::move(id), std::move(checksum));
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
