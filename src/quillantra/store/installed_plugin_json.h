// SPDX-License-Identifier: MIT
#pragma once

// The JSON text form of the catalogue's lasting records, in which a host keeps them between
// runs (the record file of the tool, the plugin manager and the example app):
//
//   [
//     {"id": "org.example.word-count", "checksum": {"value": "9f86d0..."}}
//   ]
//
// Reading requires "id" (any JSON string) and "checksum" (an object with a string "value"),
// ignores every other key and fails with the coding path of the faulty value; text that is
// not JSON fails too, with where it stops being JSON. Writing puts "id" before "checksum".

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/decoding/decoding_error.h"
#include "quillantra/export.h"
#include "quillantra/store/installed_plugin.h"

namespace quillantra {

/// One record as a JSON object on one line: `{"id":"…","checksum":{"value":"…"}}`. Text that
/// is not valid UTF-8 is written with U+FFFD in place of each bad sequence.
[[nodiscard]] QUILLANTRA_EXPORT std::string encodeInstalledPlugin(const InstalledPlugin& record);

/// The record a JSON object describes.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<InstalledPlugin, DecodingError>
decodeInstalledPlugin(std::string_view json);

/// Records as a JSON array, one object per record in order, indented by two spaces and ending
/// with a newline: the text of a record file.
[[nodiscard]] QUILLANTRA_EXPORT std::string encodeInstalledPlugins(
    std::span<const InstalledPlugin> records);

/// The records of a JSON array, in order; the first faulty element's error, whose path starts
/// with its index.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<std::vector<InstalledPlugin>, DecodingError>
decodeInstalledPlugins(std::string_view json);

}  // namespace quillantra
