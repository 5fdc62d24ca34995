#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "quillantra/checksum/checksum_error.h"

namespace quillantra {

// The SHA-256 digest of the bytes, as 64 lowercase hexadecimal digits, computed in one call.
// Fails with DataTooLarge for ChecksumError::kMaxLength bytes or more.
[[nodiscard]] std::expected<std::string, ChecksumError> sha256(std::span<const std::byte> data);

// The digest of a text's UTF-8 bytes. Texts are UTF-8 already; one that is not well-formed
// UTF-8 has no UTF-8 form and fails with CannotGetUTF8DataFromString.
[[nodiscard]] std::expected<std::string, ChecksumError> sha256(std::string_view text);

// The bytes of a string, for sha256(data).
[[nodiscard]] inline std::span<const std::byte> bytesOf(std::string_view bytes) {
  return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

}  // namespace quillantra
