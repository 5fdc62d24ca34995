// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "quillantra/checksum/checksum_error.h"

struct evp_md_ctx_st;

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

// One digest context used for several digests in a row, which saves setting one up for each:
// the fingerprint of a file takes three. Not for use by several threads at once. Like any
// allocation, making one throws std::bad_alloc when memory is exhausted.
class Sha256 {
 public:
  Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  // The same as the free functions above.
  [[nodiscard]] std::expected<std::string, ChecksumError> digest(std::span<const std::byte> data);
  [[nodiscard]] std::expected<std::string, ChecksumError> digest(std::string_view text);

  // A digest of bytes that arrive in pieces: begin(), update() for each piece in order, then
  // finish(). The result equals digest() of all the pieces joined; the caller keeps the
  // total below the limit.
  void begin();
  void update(std::string_view piece);
  [[nodiscard]] std::string finish();
  // The same 64 digits without allocating a string.
  [[nodiscard]] std::array<char, 64> finishDigits();

 private:
  evp_md_ctx_st* context_;
};

}  // namespace quillantra
