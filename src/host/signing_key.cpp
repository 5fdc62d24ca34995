// SPDX-License-Identifier: MIT
#include "quillantra/host/signing_key.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "quillantra/base/internal/try.h"
#include "quillantra/files/file_error.h"
#include "quillantra/files/internal/file_reading.h"
#include "quillantra/host/internal/atomic_file.h"
#include "quillantra/host/plugin_files.h"

namespace quillantra {

namespace {

// Makes, stores and uses Ed25519 key pairs through OpenSSL, and looks up public keys kept in a
// folder. A new or loaded private key signs a message into lowercase hex, and the matching public
// key checks that hex against the same message. Key files are PEM text, a ".key" and ".pub" pair
// made together or not at all, while in memory a public key is its 32 raw bytes. The folder reader
// turns ".pub" files into named keys, so that a key can be traced back to a name. OpenSSL objects
// are held in owning pointers, which free them on early returns too.
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

PackageError badKey(const std::string& path, std::string_view what) {
  return PackageError{PackageError::Kind::badKey, path + ": " + std::string(what)};
}

// Lets OpenSSL print the key into a memory BIO, with `write` choosing the private or public form.
// An empty string means failure, which writeFiles tests for before it touches the disk.
std::string pemOf(int (*write)(BIO*, EVP_PKEY*), EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get(), key) != 1) return {};
  char* data = nullptr;
  // The BIO still owns this buffer, so the text is copied out before `bio` goes.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// The null cipher and pass-phrase arguments leave the PEM unencrypted, so the 0600 mode set in
// writeFiles is what keeps other users from reading it.
int writePrivate(BIO* bio, EVP_PKEY* key) {
  return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
}
int writePublic(BIO* bio, EVP_PKEY* key) { return PEM_write_bio_PUBKEY(bio, key); }

// Writes a new file with the mode, refusing to replace one; removes it again on failure.
std::expected<void, PackageError> writeNewFile(const std::string& path, const std::string& text,
                                               mode_t mode) {
  // O_EXCL makes the existence test and the creation one step, and a symbolic link at the path is
  // refused too. The mode is passed here already, so a private key's file does not start out with
  // wider access.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        path + ": cannot create it: " + errorNumberText(errno)});
  }
  // The umask may only have taken bits away; the mode is set exactly all the same.
  bool ok = ::fchmod(fd, mode) == 0;
  // A step runs only while the earlier ones succeeded, so errno is still that of the one that
  // failed when it is saved below, ahead of close and unlink, which may change it.
  ok = ok && writeWhole(fd, text);
  ok = ok && ::fsync(fd) == 0;
  const int error = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        path + ": cannot write it: " + errorNumberText(error)});
  }
  return {};
}

}  // namespace

std::string hexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Plain char may be signed: without the cast a byte such as 0xAF could be negative and index
    // outside kDigits. As unsigned it splits into 10 and 15, giving "af".
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

// The reverse of hexOf, and as strict: an odd length, an uppercase digit or any other character
// gives nullopt. So a byte string has a single accepted spelling. Empty input gives an empty
// string, not nullopt, which is why callers check the size as well.
std::optional<std::string> bytesOfHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = value(hex[i]);
    const int low = value(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "af", high is 10 and low is 15, so the byte is 10 * 16 + 15 = 175.
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// Takes exactly 64 lowercase hex digits, the form hex() returns. Only the length is checked here,
// not whether the bytes are a usable curve point.
std::optional<PublicKey> PublicKey::fromHex(std::string_view hex) {
  const auto bytes = bytesOfHex(hex);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> raw{};
  std::copy(bytes->begin(), bytes->end(), raw.begin());
  return PublicKey(raw);
}

std::expected<PublicKey, PackageError> PublicKey::fromPem(std::string_view pem,
                                                          const std::string& path) {
  // The BIO reads `pem` in place, without a copy. The cap of 1 << 20 bytes keeps the length within
  // int, where a negative value would make OpenSSL look for a terminating zero instead.
  Bio bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(std::min<std::size_t>(pem.size(), 1 << 20))));
  Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  // PEM can hold other kinds of public key, such as RSA, so parsing alone is not enough.
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    return std::unexpected(badKey(path, "not an Ed25519 public key in PEM form"));
  }
  std::array<std::uint8_t, 32> raw{};
  std::size_t length = raw.size();
  // `length` goes in as the room available and comes back as the bytes written; both must be 32.
  if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length) != 1 || length != raw.size()) {
    return std::unexpected(badKey(path, "not an Ed25519 public key in PEM form"));
  }
  return PublicKey(raw);
}

std::string PublicKey::hex() const {
  return hexOf(std::string_view(reinterpret_cast<const char*>(raw_.data()), raw_.size()));
}

// The first 16 characters of the digest of the raw key bytes, not of the PEM text, so the same key
// in differently laid out files has the same fingerprint. It is a short form for display, while
// nameOf compares whole keys.
std::string PublicKey::fingerprint() const {
  return fileContentDigest(std::string(reinterpret_cast<const char*>(raw_.data()), raw_.size()))
      .substr(0, 16);
}

// Malformed hex, a signature that is not 64 bytes (128 digits) and an OpenSSL failure all give
// false, just like a signature that does not match.
bool PublicKey::verifies(std::string_view message, std::string_view signatureHex) const {
  const auto signature = bytesOfHex(signatureHex);
  if (!signature || signature->size() != 64) return false;
  Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw_.data(), raw_.size()));
  DigestContext context(EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a named
  // digest for it.
  if (!key || !context ||
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return false;
  }
  // The result can be 0 for a mismatch or negative for another error, so it is compared with 1
  // rather than used as a truth value.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                          signature->size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

void SigningKey::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

std::expected<SigningKey, PackageError> SigningKey::generate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (key == nullptr) {
    return std::unexpected(badKey("keygen", "the system could not make an Ed25519 key"));
  }
  return SigningKey(key);
}

std::expected<SigningKey, PackageError> SigningKey::readFile(const std::string& path) {
  auto text = readWholeFile(path);
  if (!text) {
    return std::unexpected(PackageError{PackageError::Kind::fileSystem, text.error().message()});
  }
  Bio bio(BIO_new_mem_buf(text->data(),
                          static_cast<int>(std::min<std::size_t>(text->size(), 1 << 20))));
  // No pass-phrase callback: an encrypted key fails instead of asking on the terminal.
  const auto noPassword = [](char*, int, int, void*) { return 0; };
  // A null callback would make OpenSSL fall back to its own terminal prompt.
  Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr) : nullptr);
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    return std::unexpected(badKey(path, "not an Ed25519 private key in PKCS#8 PEM form"));
  }
  // release() hands the key over to the SigningKey; with get() both owners would free it.
  return SigningKey(key.release());
}

std::expected<void, PackageError> SigningKey::writeFiles(const std::string& folder,
                                                         const std::string& name) const {
  // A leading dot is refused, so "." and ".." and hidden names cannot become the base of the pair.
  if (!isPlainFileName(name) || name.starts_with('.')) {
    return std::unexpected(
        PackageError{PackageError::Kind::badKey, "\"" + name + "\" cannot name a key file"});
  }
  const std::string base = (folder.ends_with('/') ? folder : folder + "/") + name;
  const std::string privatePem = pemOf(writePrivate, key_.get());
  const std::string publicPem = pemOf(writePublic, key_.get());
  if (privatePem.empty() || publicPem.empty()) {
    return std::unexpected(badKey(base, "the key could not be written in PEM form"));
  }
  // Both names are checked first, so that a refusal leaves neither file behind.
  struct stat info {};
  // lstat also finds a dangling symbolic link, which stat would report as absent. A file that
  // appears after this check is still refused by O_EXCL in writeNewFile.
  for (const auto* suffix : {".key", ".pub"}) {
    if (::lstat((base + suffix).c_str(), &info) == 0) {
      return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                          base + suffix + ": exists already; no key was written"});
    }
  }
  if (auto written = writeNewFile(base + ".key", privatePem, 0600); !written) return written;
  // The ".key" file was created by this very call, so removing it cannot destroy an older key, and
  // no private half stays behind without its public one.
  if (auto written = writeNewFile(base + ".pub", publicPem, 0644); !written) {
    ::unlink((base + ".key").c_str());
    return written;
  }
  return {};
}

PublicKey SigningKey::publicKey() const {
  std::array<std::uint8_t, 32> raw{};
  std::size_t length = raw.size();
  (void)EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
  // 32 bytes always become 64 lowercase digits, which fromHex accepts, so the optional holds a
  // value here.
  return *PublicKey::fromHex(
      hexOf(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())));
}

// Returns 128 hex digits for the 64-byte signature, the form verifies() takes. Failure is an empty
// string rather than an error value, so callers have to test for it.
std::string SigningKey::sign(std::string_view message) const {
  std::array<unsigned char, 64> signature{};
  std::size_t length = signature.size();
  DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return {};
  }
  return hexOf(std::string_view(reinterpret_cast<const char*>(signature.data()), length));
}

std::expected<TrustedKeys, PackageError> TrustedKeys::readFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return std::unexpected(
        PackageError{PackageError::Kind::fileSystem,
                     folder + ": cannot list the folder: " + errorNumberText(errno)});
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // The size test skips a file called just ".pub", whose key would have an empty name.
    if (name.size() > 4 && name.ends_with(".pub")) names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order. Sorting makes the outcome repeatable: with the same key in
  // "a.pub" and "b.pub", nameOf answers "a".
  std::sort(names.begin(), names.end());
  TrustedKeys trusted;
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  for (const auto& name : names) {
    const std::string path = prefix + name;
    auto text = readWholeFile(path);
    // One unreadable file fails the whole call, so a caller does not get a shortened list without
    // noticing.
    if (!text) {
      return std::unexpected(PackageError{PackageError::Kind::fileSystem, text.error().message()});
    }
    trusted.keys_.emplace_back(name.substr(0, name.size() - 4),
                               QUILLANTRA_TRY(PublicKey::fromPem(*text, path)));
  }
  return trusted;
}

// Compares the keys themselves and returns the first match in file-name order; nullopt means the
// key is not among those read from the folder.
std::optional<std::string> TrustedKeys::nameOf(const PublicKey& key) const {
  for (const auto& [name, trusted] : keys_) {
    if (trusted == key) return name;
  }
  return std::nullopt;
}

}  // namespace quillantra
