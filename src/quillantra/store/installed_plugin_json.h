// SPDX-License-Identifier: MIT
#pragma once

// The JSON forms of the catalogue's lasting records:
//   PluginIdentifier  "org.example.x"                          any JSON string
//   Checksum          {"value": "ab12..."}                     required "value", a string
//   InstalledPlugin   {"id": ..., "checksum": {...}}           required "id" and "checksum"
// Reading requires the keys, ignores any others and fails with the coding path of the faulty
// value; writing puts "id" before "checksum".

#include <expected>
#include <nlohmann/json.hpp>

#include "quillantra/checksum/checksum.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/decoding/json_reader.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/store/installed_plugin.h"

namespace quillantra {

[[nodiscard]] std::expected<PluginIdentifier, DecodingError> decodePluginIdentifier(
    const JsonReader& json);
[[nodiscard]] std::expected<Checksum, DecodingError> decodeChecksum(const JsonReader& json);
[[nodiscard]] std::expected<InstalledPlugin, DecodingError> decodeInstalledPlugin(
    const JsonReader& json);

// An ordered JSON object keeps "id" before "checksum" as written.
[[nodiscard]] nlohmann::ordered_json encodeJson(const PluginIdentifier& id);
[[nodiscard]] nlohmann::ordered_json encodeJson(const Checksum& checksum);
[[nodiscard]] nlohmann::ordered_json encodeJson(const InstalledPlugin& installed);

}  // namespace quillantra
