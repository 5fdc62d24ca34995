// SPDX-License-Identifier: MIT
#include "quillantra/decoding/internal/json_text.h"

#include <exception>

#include "quillantra/decoding/internal/json_parse_failure.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

// Turns bytes into a JsonTree, or into a dataCorrupted error with an empty path, and writes JSON
// values back as text. The bytes are checked as UTF-8 before the parser sees them, and an
// exception from the parse comes back as an error too.
std::expected<JsonTree, DecodingError> parseJsonTree(std::string_view bytes) {
  if (const auto bad = firstInvalidUtf8(bytes)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Unsigned, since a negative char would index outside kHex; 0xC3 gives kHex[12] and kHex[3],
    // "C3".
    const auto byte = static_cast<unsigned char>(bytes[*bad]);
    return std::unexpected(
        DecodingError{DecodingError::Kind::dataCorrupted,
                      {},
                      std::string("The given data was not valid UTF-8: invalid byte 0x") +
                          kHex[byte >> 4] + kHex[byte & 0xF] + " at " + jsonPosition(bytes, *bad)});
  }
  try {
    return JsonTree::parse(bytes, kMaxJsonDepth);
  } catch (const std::exception& error) {
    // Only allocation can throw; the tree of a document larger than memory is no tree.
    return std::unexpected(
        DecodingError{DecodingError::Kind::dataCorrupted,
                      {},
                      std::string("The given data could not be read as JSON: ") + error.what()});
  }
}

std::string dumpJson(const nlohmann::json& value, int indent) {
  // The replace handler writes U+FFFD for invalid UTF-8, where nlohmann's default would throw.
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dumpJson(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonQuoted(std::string_view text) {
  return dumpJson(nlohmann::json(std::string(text)));
}

}  // namespace quillantra
