// SPDX-License-Identifier: MIT
#pragma once

// JSON text read into the decoders' JsonTree, with errors as values; and JSON text written
// from nlohmann::json values.
//
//   const JsonTree tree = QUILLANTRA_TRY(parseJsonTree(bytes));
//   JsonReader root(tree);                   // see json_reader.h for typed reading
//   ...
//   std::string text = dumpJson(nlohmann::json{{"id", id}}, 2);
//
// None of these functions lets an exception out.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "quillantra/decoding/decoding_error.h"
#include "quillantra/decoding/internal/json_tree.h"

namespace quillantra {

// Deeper documents are refused, before the parser's recursion goes further.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Reads one JSON value (RFC 8259) from all of `bytes`; a leading UTF-8 byte order mark is
// skipped. Fails with dataCorrupted at the root path when the bytes are not valid UTF-8, are
// not JSON (a NUL byte is a character like any other, not an end), have anything but white
// space after the value, or nest arrays and objects deeper than kMaxJsonDepth. Of a key
// repeated in one object the last value counts; a number beyond a double's range is an
// infinity of its sign. Positions in the error text count from 1: "The given data was not
// valid JSON: syntax error at byte 10 (line 2, column 8) while parsing value - invalid
// literal; last read: '"a": x'".
[[nodiscard]] std::expected<JsonTree, DecodingError> parseJsonTree(std::string_view bytes);

// Compact JSON text when `indent` is negative, else pretty-printed with that many spaces per
// level. Invalid UTF-8 in strings is written as U+FFFD instead of failing.
[[nodiscard]] std::string dumpJson(const nlohmann::json& value, int indent = -1);
[[nodiscard]] std::string dumpJson(const nlohmann::ordered_json& value, int indent = -1);

// `text` as a JSON string literal, for error messages: "shwoFile" with its quotes.
[[nodiscard]] std::string jsonQuoted(std::string_view text);

}  // namespace quillantra
