// SPDX-License-Identifier: MIT
#include "quillantra/checksum/internal/sha256.h"

#include <openssl/evp.h>

#include <array>
#include <new>

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {
namespace {

// Fetched once: passing EVP_sha256() to each digest would look the algorithm up every time,
// which costs as much as digesting a short text.
const EVP_MD* sha256Algorithm() {
  static const EVP_MD* const algorithm = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return algorithm;
}

// The EVP calls fail only when they cannot allocate.
void check(int result) {
  if (result != 1) throw std::bad_alloc();
}

// The two lowercase hexadecimal digits of every byte value, as "%02hhx" writes them.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (int byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kHex[byte >> 4];
    pairs[2 * byte + 1] = kHex[byte & 0x0F];
  }
  return pairs;
}();

void writeHex(const unsigned char* digest, unsigned int length, char* out) {
  for (unsigned int i = 0; i < length; ++i) {
    out[2 * i] = kHexPairs[2 * digest[i]];
    out[2 * i + 1] = kHexPairs[2 * digest[i] + 1];
  }
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::begin() { check(EVP_DigestInit_ex(context_, sha256Algorithm(), nullptr)); }

void Sha256::update(std::string_view piece) {
  check(EVP_DigestUpdate(context_, piece.data(), piece.size()));
}

std::array<char, 64> Sha256::finishDigits() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(context_, digest, &length));
  std::array<char, 64> digits;
  writeHex(digest, 32, digits.data());  // a SHA-256 digest is 32 bytes
  return digits;
}

std::string Sha256::finish() {
  const auto digits = finishDigits();
  return std::string(digits.data(), digits.size());
}

std::expected<std::string, ChecksumError> Sha256::digest(std::span<const std::byte> data) {
  if (data.size() >= static_cast<std::size_t>(ChecksumError::kMaxLength)) {
    return std::unexpected(ChecksumError::DataTooLarge{static_cast<std::int64_t>(data.size())});
  }
  begin();
  update(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  return finish();
}

std::expected<std::string, ChecksumError> Sha256::digest(std::string_view text) {
  if (!isValidUtf8(text)) {
    return std::unexpected(ChecksumError::CannotGetUTF8DataFromString{std::string(text)});
  }
  return digest(bytesOf(text));
}

std::expected<std::string, ChecksumError> sha256(std::span<const std::byte> data) {
  return Sha256().digest(data);
}

std::expected<std::string, ChecksumError> sha256(std::string_view text) {
  return Sha256().digest(text);
}

}  // namespace quillantra
