// SPDX-License-Identifier: MIT
#pragma once

// A plugin package (.qplugin): a pax tar archive holding the plugin's files under "plugin/" and
// at its top level the index "quillantra-package.json":
//
//   {"format": 1, "name": NAME, "version": VERSION, "fingerprint": HEX, "contentDigest": HEX,
//    "signature": {"publicKey": HEX, "value": HEX}}
//
// The signature is optional: an Ed25519 signature, by the key given, over signedText(), which
// holds every other field of the index. pax keeps names, contents and modification times to
// the nanosecond, so that an unpacked copy has the author's fingerprint where the file system
// keeps such times.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/package_error.h"
#include "quillantra/host/plugin_files.h"
#include "quillantra/host/signing_key.h"

namespace quillantra {

// The index of a package: the plugin it holds, its digests and its signature.
struct QUILLANTRA_EXPORT PackageIndex {
  // The author's signature over signedText().
  struct Signature {
    std::string publicKey;  // 64 hexadecimal digits
    std::string value;      // 128 hexadecimal digits
    bool operator==(const Signature&) const = default;
  };

  std::string name;                    // the plugin's name, from its manifest
  std::string version;                 // the plugin's version, from its manifest
  std::string fingerprint;             // the plugin folder's fingerprint, times included
  std::string contentDigest;           // the content digest of its files (contentDigest)
  std::optional<Signature> signature;  // none for a package that is not signed

  // What the signature signs: a fixed first line, then the other fields as compact JSON in a
  // fixed order.
  [[nodiscard]] std::string signedText() const;
  // The index file's text.
  [[nodiscard]] std::string jsonText() const;
  // The index from its file's text; a missing or wrong field is a malformed package.
  [[nodiscard]] static std::expected<PackageIndex, PackageError> fromJson(std::string_view text);

  bool operator==(const PackageIndex&) const = default;
};

// The index's name inside the archive.
inline constexpr std::string_view kPackageIndexName = "quillantra-package.json";

// A package as read, before anything of it is trusted.
struct PluginPackage {
  PackageIndex index;             // the index as the package states it
  std::vector<PluginFile> files;  // sorted as sortPluginFiles sorts them
};

// Who signed a package.
struct QUILLANTRA_EXPORT PackageSigner {
  // Not signed, signed by a key the user trusts, or by a key they do not know.
  enum class Kind { notSigned, trusted, unknownKey };
  Kind kind = Kind::notSigned;  // which of them
  std::string name;             // a trusted key's name
  std::string keyFingerprint;   // the key's fingerprint, when signed

  // "signed by NAME", "signed by an unknown key FINGERPRINT" or "not signed".
  [[nodiscard]] std::string describe() const;
  bool operator==(const PackageSigner&) const = default;
};

// Reads a package from its bytes. Refuses, naming the entry: a name that is absolute, holds
// "..", a sub-folder or is not valid UTF-8; a link, device, FIFO or socket; an entry outside
// "plugin/" other than the index, or one given twice; more than kMaxPluginFiles files or
// kMaxPluginBytes bytes; an archive that is damaged or cut short, or has no index.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<PluginPackage, PackageError> readPluginPackage(
    std::string_view bytes);
// The same for the package file at path, read no further than a package may be long.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<PluginPackage, PackageError> readPluginPackageFile(
    const std::string& path);

// Checks that the index describes the files (content digest, fingerprint, and the name and
// version of their manifest.json) and that a signature verifies with the key it names; gives
// the signer, named when `trusted` holds the key.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<PackageSigner, PackageError> verifyPluginPackage(
    const PluginPackage& package, const TrustedKeys& trusted);

// Packs the plugin folder into a package at `output` (written beside it first, then renamed
// into place), signed with `key` when one is given. The folder must load as a plugin. Gives the
// index written.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<PackageIndex, PackageError> packPlugin(
    const std::string& folder, const std::string& output, const SigningKey* key);

// The package's bytes for these files and this index, as packPlugin writes them; for tests and
// tools that build packages of their own.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<std::string, PackageError> packageBytes(
    const PackageIndex& index, const std::vector<PluginFile>& files);

}  // namespace quillantra
