#include "quillantra/checksum/sha256.h"

#include <openssl/evp.h>

#include <new>

#include "quillantra/text/unicode_text.h"

namespace quillantra {
namespace {

// Fetched once: passing EVP_sha256() to EVP_Digest would look the algorithm up on every call,
// which costs more than digesting a small file.
const EVP_MD* sha256Algorithm() {
  static const EVP_MD* const algorithm = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return algorithm;
}

}  // namespace

std::expected<std::string, ChecksumError> sha256(std::span<const std::byte> data) {
  if (data.size() >= static_cast<std::size_t>(ChecksumError::kMaxLength)) {
    return std::unexpected(ChecksumError::DataTooLarge{static_cast<std::int64_t>(data.size())});
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // EVP_Digest fails only when it cannot allocate its context.
  if (EVP_Digest(data.data(), data.size(), digest, &digestLength, sha256Algorithm(), nullptr) !=
      1) {
    throw std::bad_alloc();
  }
  // Each byte as two lowercase hexadecimal digits, as "%02hhx" writes it.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(2 * digestLength, '\0');
  for (unsigned int i = 0; i < digestLength; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return hex;
}

std::expected<std::string, ChecksumError> sha256(std::string_view text) {
  if (!isValidUtf8(text)) {
    return std::unexpected(ChecksumError::CannotGetUTF8DataFromString{std::string(text)});
  }
  return sha256(bytesOf(text));
}

}  // namespace quillantra
