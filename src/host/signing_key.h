// SPDX-License-Identifier: MIT
#pragma once

// Ed25519 keys of plugin authors: a signing key (kept secret by its author) and the public key
// that users trust, in PEM files NAME.key (PKCS#8, mode 0600) and NAME.pub
// (SubjectPublicKeyInfo).

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/package_error.h"

struct evp_pkey_st;

namespace quillantra {

// An Ed25519 public key: its 32 raw bytes.
class QUILLANTRA_EXPORT PublicKey {
 public:
  // From 64 hexadecimal digits; no value for any other text.
  [[nodiscard]] static std::optional<PublicKey> fromHex(std::string_view hex);
  // From the text of a SubjectPublicKeyInfo PEM file; `path` names it in the error.
  [[nodiscard]] static std::expected<PublicKey, PackageError> fromPem(std::string_view pem,
                                                                      const std::string& path);

  // The 32 bytes as 64 lowercase hexadecimal digits.
  [[nodiscard]] std::string hex() const;
  // The first 16 hexadecimal digits of the SHA-256 of the 32 raw bytes.
  [[nodiscard]] std::string fingerprint() const;
  // Whether `signature` (64 bytes, as 128 hexadecimal digits) signs `message` with this key.
  [[nodiscard]] bool verifies(std::string_view message, std::string_view signatureHex) const;

  bool operator==(const PublicKey&) const = default;

 private:
  explicit PublicKey(const std::array<std::uint8_t, 32>& raw) : raw_(raw) {}
  std::array<std::uint8_t, 32> raw_;
};

// An Ed25519 private key; owns the engine's key object.
class QUILLANTRA_EXPORT SigningKey {
 public:
  // A new random key.
  [[nodiscard]] static std::expected<SigningKey, PackageError> generate();
  // The key in the PKCS#8 PEM file at path.
  [[nodiscard]] static std::expected<SigningKey, PackageError> readFile(const std::string& path);

  // Writes folder/NAME.key (mode 0600) and folder/NAME.pub; refuses to replace either, so that
  // no key is lost. The name must be a plain file name.
  [[nodiscard]] std::expected<void, PackageError> writeFiles(const std::string& folder,
                                                             const std::string& name) const;

  // The public key that verifies this key's signatures.
  [[nodiscard]] PublicKey publicKey() const;
  // The 64-byte signature of message, as 128 lowercase hexadecimal digits.
  [[nodiscard]] std::string sign(std::string_view message) const;

 private:
  struct QUILLANTRA_EXPORT Free {
    void operator()(evp_pkey_st* key) const;
  };
  explicit SigningKey(evp_pkey_st* key) : key_(key) {}
  std::unique_ptr<evp_pkey_st, Free> key_;
};

// The public keys a user trusts: each NAME.pub file of a folder, named NAME.
class QUILLANTRA_EXPORT TrustedKeys {
 public:
  TrustedKeys() = default;
  // Every *.pub file directly in the folder; a file that holds no Ed25519 key fails.
  [[nodiscard]] static std::expected<TrustedKeys, PackageError> readFolder(
      const std::string& folder);

  // The name of the key, when it is trusted.
  [[nodiscard]] std::optional<std::string> nameOf(const PublicKey& key) const;

 private:
  std::vector<std::pair<std::string, PublicKey>> keys_;
};

// Bytes as lowercase hexadecimal digits.
[[nodiscard]] QUILLANTRA_EXPORT std::string hexOf(std::string_view bytes);
// The bytes that hexadecimal digits spell; no value for an odd count or other characters.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<std::string> bytesOfHex(std::string_view hex);

}  // namespace quillantra
