// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_package.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "quillantra/base/internal/try.h"
#include "quillantra/decoding/internal/json_reader.h"
#include "quillantra/decoding/internal/json_text.h"
#include "quillantra/files/file_error.h"
#include "quillantra/host/internal/atomic_file.h"
#include "quillantra/manifest/internal/manifest_decoding.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

namespace {

// Reads, checks and writes plugin packages, which are uncompressed tar archives. Reading goes from
// bytes or a file through one libarchive reader into readArchive, which applies the entry rules
// and limits and gives the parsed index with the sorted files. That result is only well formed:
// whether the index tells the truth about the files, and who signed it, is settled separately by
// verifyPluginPackage. Packing runs the other way, from a loaded folder through its digests and an
// optional signature to packageBytes and a renamed temporary file. Both directions meet in
// signedText, which must give the same bytes when signing and when verifying.
constexpr std::string_view kPluginPrefix = "plugin/";
// An index is a few hundred bytes; anything much longer is no index.
constexpr std::int64_t kMaxIndexBytes = 64 * 1024;
// The archive around kMaxPluginBytes: a header or two per file, the index, the end blocks.
constexpr std::uint64_t kMaxPackageBytes = kMaxPluginBytes + 8 * 1024 * 1024;

PackageError malformed(std::string message) {
  return PackageError{PackageError::Kind::malformed, std::move(message)};
}
// The entry's name goes in front of the reason, so a message reads "plugin/x: a link".
PackageError unsafe(const std::string& name, std::string_view why) {
  return PackageError{PackageError::Kind::unsafeEntry, name + ": " + std::string(why)};
}
PackageError mismatch(std::string message) {
  return PackageError{PackageError::Kind::indexMismatch, std::move(message)};
}

// Names in packages are UTF-8, and libarchive converts them through the locale's character set:
// while a package is read or written, the calling thread's locale is UTF-8 (the process's own
// locale, perhaps "C", is left alone).
class Utf8Locale {
 public:
  // The UTF-8 locale is created once and shared by later objects; it is not freed. Where the
  // system has no "C.UTF-8", previous_ stays null, the thread keeps its locale and the destructor
  // does nothing. Since uselocale acts on the calling thread, an object must be destroyed on the
  // thread that made it, which its use as a local variable ensures.
  Utf8Locale() {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 != nullptr) previous_ = ::uselocale(utf8);
  }
  // A copy would restore the previous locale a second time, perhaps while another object still
  // relies on UTF-8.
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  ~Utf8Locale() {
    if (previous_ != nullptr) ::uselocale(previous_);
  }

 private:
  locale_t previous_ = nullptr;
};

// Deleters for unique_ptr, so that the many early returns on error still free the libarchive
// objects. A reader, a writer and an entry each have their own release function.
struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive gives a null text when it has recorded no error, and a std::string must not be built
// from null.
std::string archiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown error";
}

// Why a name of the archive is refused, or nothing.
std::optional<std::string_view> nameProblem(std::string_view name) {
  if (name.starts_with('/')) return "the name is absolute";
  std::size_t start = 0;
  // Compares whole components, so "a..b" passes while "a/../b" is refused: the first turn sees "a"
  // (0 to 1), the second ".." (2 to 4). The condition is <= because start may equal the size after
  // a trailing slash, where substr still gives an empty component; the next turn would start
  // beyond the end and the loop stops.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return "the name holds \"..\"";
    start = end + 1;
  }
  return std::nullopt;
}

// Walks the archive once, entry by entry, and stops at the first one that breaks a rule, so a
// caller gets a whole package or an error and no partial list. An entry's name and type are judged
// before its data is read. The index may stand anywhere among the entries; whether there was one
// is only known at the end. The caller must have opened the archive and set the UTF-8 locale.
std::expected<PluginPackage, PackageError> readArchive(archive* a) {
  std::optional<PackageIndex> index;
  std::vector<PluginFile> files;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    // Anything but ARCHIVE_OK ends the reading, libarchive's warnings included, so an entry it
    // could only partly interpret is not used.
    if (status != ARCHIVE_OK) {
      return std::unexpected(malformed("the package is damaged or cut short: " + archiveError(a)));
    }
    // The name's bytes as the archive holds them (see packageBytes), checked to be UTF-8.
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr || !isValidUtf8(raw)) {
      return std::unexpected(unsafe(raw != nullptr ? jsonQuoted(raw) : std::string("an entry"),
                                    "the name is not valid UTF-8"));
    }
    const std::string name = raw;
    if (auto problem = nameProblem(name)) return std::unexpected(unsafe(name, *problem));
    // libarchive has no file type for a hard link, so the type switch below cannot be relied on to
    // catch one.
    if (archive_entry_hardlink(entry) != nullptr) return std::unexpected(unsafe(name, "a link"));
    const auto type = archive_entry_filetype(entry);
    switch (type) {
      case AE_IFREG:
        break;
      case AE_IFDIR:
        // The folder entry that other tar tools write for "plugin" carries nothing needed and is
        // skipped. The continue goes on with the outer loop, before the name is recorded, so a
        // repeated folder entry is no duplicate.
        if (name == "plugin" || name == "plugin/") continue;
        return std::unexpected(unsafe(name, "a sub-folder"));
      case AE_IFLNK:
        return std::unexpected(unsafe(name, "a symbolic link"));
      case AE_IFCHR:
      case AE_IFBLK:
        return std::unexpected(unsafe(name, "a device"));
      case AE_IFIFO:
        return std::unexpected(unsafe(name, "a FIFO"));
      default:
        return std::unexpected(unsafe(name, "not a regular file"));
    }
    // This covers the index too: a second one is refused rather than replacing the first. Names
    // are compared byte for byte.
    if (!seen.insert(name).second) {
      return std::unexpected(unsafe(name, "the package holds it twice"));
    }

    const bool isIndex = name == kPackageIndexName;
    std::string fileName;
    if (!isIndex) {
      if (!name.starts_with(kPluginPrefix)) {
        return std::unexpected(unsafe(name, "outside the plugin/ folder"));
      }
      // "plugin/manifest.json" becomes "manifest.json"; from here on the files carry names
      // relative to the plugin folder.
      fileName = name.substr(kPluginPrefix.size());
      if (fileName.find('/') != std::string::npos) {
        return std::unexpected(unsafe(name, "in a sub-folder"));
      }
      if (!isPlainFileName(fileName)) return std::unexpected(unsafe(name, "not a file name"));
      // Tested before the file is added, so exactly kMaxPluginFiles files are accepted and the
      // next one is refused. The index does not count.
      if (files.size() == kMaxPluginFiles) {
        return std::unexpected(
            PackageError{PackageError::Kind::tooLarge, "the package holds more than 1000 files"});
      }
    }
    // A plugin file may use only what the earlier ones left: with a limit of 64 MiB and 60 MiB
    // read, the next may hold 4 MiB. As no file exceeds its limit, total never passes
    // kMaxPluginBytes and the unsigned subtraction cannot wrap. The index has its own limit and is
    // not added to total.
    const std::uint64_t limit = isIndex ? kMaxIndexBytes : kMaxPluginBytes - total;
    // A declared size that is too large is refused before any data is read. The size may be unset,
    // so the loop below counts the bytes again as they arrive.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0 &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limit) {
      return std::unexpected(PackageError{
          PackageError::Kind::tooLarge,
          isIndex ? name + ": too long for an index"
                  : std::string("the package's files are larger than 64 MiB unpacked")});
    }
    std::string content;
    char buffer[65536];
    for (;;) {
      const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
      if (got < 0) {
        return std::unexpected(
            malformed("the package is damaged or cut short: " + archiveError(a)));
      }
      if (got == 0) break;
      // Checked before appending, so content never grows beyond the limit; a file that just
      // reaches it is accepted.
      if (content.size() + static_cast<std::size_t>(got) > limit) {
        return std::unexpected(PackageError{
            PackageError::Kind::tooLarge,
            isIndex ? name + ": too long for an index"
                    : std::string("the package's files are larger than 64 MiB unpacked")});
      }
      content.append(buffer, static_cast<std::size_t>(got));
    }
    if (isIndex) {
      index = QUILLANTRA_TRY(PackageIndex::fromJson(content));
      continue;
    }
    total += content.size();
    // An entry without a modification time gets time zero. As the fingerprint covers the times,
    // such a package verifies only if its index was made with that time as well.
    const auto seconds = archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
    const auto nanoseconds =
        archive_entry_mtime_is_set(entry) ? archive_entry_mtime_nsec(entry) : 0;
    // The nanoseconds are clamped before they are narrowed to 32 bits: -1 becomes 0, and
    // 1,000,000,000 becomes 999,999,999.
    files.push_back(PluginFile{
        std::move(fileName), std::move(content),
        FileTime{static_cast<std::int64_t>(seconds),
                 static_cast<std::uint32_t>(std::clamp<long>(nanoseconds, 0, 999'999'999))}});
  }
  if (!index) return std::unexpected(malformed("the package holds no quillantra-package.json"));
  // The order of entries is up to whoever wrote the archive; sorting makes the result independent
  // of it.
  sortPluginFiles(files);
  return PluginPackage{std::move(*index), std::move(files)};
}

std::unique_ptr<archive, ReadFree> newReader() {
  std::unique_ptr<archive, ReadFree> a(archive_read_new());
  // Plain tar only: no decompression filter, so no small file unpacks into a huge one.
  archive_read_support_format_tar(a.get());
  return a;
}

// The write callback given to archive_write_open2, whose data pointer is the output string.
// Returning the full length tells libarchive that the whole block was taken; a smaller count would
// mean a partial write.
la_ssize_t appendToString(archive*, void* data, const void* buffer, size_t length) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string PackageSigner::describe() const {
  switch (kind) {
    case Kind::trusted:
      return "signed by " + name;
    case Kind::unknownKey:
      return "signed by an unknown key " + keyFingerprint;
    case Kind::notSigned:
      break;
  }
  return "not signed";
}

// Any change to the first line, the fields, their order or the spacing makes existing signatures
// fail. ordered_json keeps the order given here, where plain json would sort the keys, and an
// indent of -1 gives one line without spaces, starting {"format":1,"name":. The signature is left
// out, as it cannot cover itself. Invalid UTF-8 is replaced instead of making dump throw.
std::string PackageIndex::signedText() const {
  nlohmann::ordered_json fields = {{"format", 1},
                                   {"name", name},
                                   {"version", version},
                                   {"fingerprint", fingerprint},
                                   {"contentDigest", contentDigest}};
  return "quillantra-package-index\n" +
         fields.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The layout here is free to change without harm to signatures, because a reader parses the fields
// and builds signedText from them again. An unsigned index has no "signature" member at all.
std::string PackageIndex::jsonText() const {
  nlohmann::ordered_json fields = {{"format", 1},
                                   {"name", name},
                                   {"version", version},
                                   {"fingerprint", fingerprint},
                                   {"contentDigest", contentDigest}};
  if (signature) {
    fields["signature"] = {{"publicKey", signature->publicKey}, {"value", signature->value}};
  }
  return fields.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::expected<PackageIndex, PackageError> PackageIndex::fromJson(std::string_view text) {
  const auto bad = [](const std::string& why) {
    return std::unexpected(malformed(std::string(kPackageIndexName) + ": " + why));
  };
  const auto tree = parseJsonTree(text);
  if (!tree) return bad("not valid JSON");
  if (tree->node(0).type != JsonTree::Type::object) return bad("not a JSON object");
  // The format is checked before the other fields, so an index of another format is reported as
  // such and not as one that lacks a field.
  const auto format = tree->member(0, "format");
  if (!format || tree->node(*format).type != JsonTree::Type::unsignedInteger ||
      tree->node(*format).unsignedInteger != 1) {
    return bad("not an index of format 1");
  }
  const JsonReader root(*tree);
  PackageIndex index;
  // Each key is paired with a pointer to the member it fills; the first missing or wrong one ends
  // the reading with its own message.
  for (auto [key, field] : {std::pair{"name", &index.name}, std::pair{"version", &index.version},
                            std::pair{"fingerprint", &index.fingerprint},
                            std::pair{"contentDigest", &index.contentDigest}}) {
    auto value = root.requiredString(key);
    if (!value) return bad(value.error().describe());
    *field = std::move(*value);
  }
  auto signature = root.optional("signature");
  if (!signature) return bad(signature.error().describe());
  // A signature that is absent or null means an unsigned package. One that is present must have
  // both strings; whether they form a key and a signature is left to verifyPluginPackage.
  if (*signature && !(*signature)->isNull()) {
    auto publicKey = (*signature)->requiredString("publicKey");
    if (!publicKey) return bad(publicKey.error().describe());
    auto value = (*signature)->requiredString("value");
    if (!value) return bad(value.error().describe());
    index.signature = Signature{std::move(*publicKey), std::move(*value)};
  }
  return index;
}

std::expected<PluginPackage, PackageError> readPluginPackage(std::string_view bytes) {
  // Declared before the reader, so it is destroyed after it and UTF-8 stays in force for the whole
  // life of the archive.
  const Utf8Locale utf8;
  auto a = newReader();
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return std::unexpected(malformed("not a plugin package: " + archiveError(a.get())));
  }
  return readArchive(a.get());
}

std::expected<PluginPackage, PackageError> readPluginPackageFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one. Such files are refused below, by an fstat
  // on the descriptor itself, so the file examined is the one that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        path + ": cannot open it: " + errorNumberText(error)});
  }
  // libarchive does not close a descriptor passed to archive_read_open_fd. This closes it on each
  // return below, and after the reader is freed, because the reader is declared later.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(malformed(path + ": not a plugin package (not a regular file)"));
  }
  // An early refusal by file size, before any parsing; readArchive still counts the unpacked
  // bytes. The bound lies 8 MiB above the limit for the files, so headers and padding do not push
  // a full plugin over it.
  if (static_cast<std::uint64_t>(info.st_size) > kMaxPackageBytes) {
    return std::unexpected(PackageError{PackageError::Kind::tooLarge,
                                        path + ": the package's files are larger than 64 MiB"});
  }
  const Utf8Locale utf8;
  auto a = newReader();
  if (archive_read_open_fd(a.get(), fd, 65536) != ARCHIVE_OK) {
    return std::unexpected(malformed(path + ": not a plugin package: " + archiveError(a.get())));
  }
  auto package = readArchive(a.get());
  // Only the path is put in front of the message; the error keeps its kind, so callers can tell
  // the cases apart as with readPluginPackage.
  if (!package) {
    auto error = std::move(package).error();
    error.message = path + ": " + error.message;
    return std::unexpected(std::move(error));
  }
  return package;
}

// Ties the files to the index first and looks at the signature last. The signature covers only the
// index's text, so it vouches for the files only because their digest and fingerprint have been
// found equal to the index's by then.
std::expected<PackageSigner, PackageError> verifyPluginPackage(const PluginPackage& package,
                                                               const TrustedKeys& trusted) {
  const PackageIndex& index = package.index;
  const std::string digest = contentDigest(package.files);
  if (digest != index.contentDigest) {
    return std::unexpected(mismatch("the files' content digest is " + digest +
                                    ", the index names " + index.contentDigest));
  }
  // The fingerprint includes the modification times, so it can differ although the content digest
  // just matched.
  const std::string fingerprint = fingerprintOf(package.files);
  if (fingerprint != index.fingerprint) {
    return std::unexpected(mismatch("the files' fingerprint is " + fingerprint +
                                    ", the index names " + index.fingerprint));
  }
  const auto manifestFile =
      std::find_if(package.files.begin(), package.files.end(),
                   [](const PluginFile& file) { return file.name == "manifest.json"; });
  if (manifestFile == package.files.end()) {
    return std::unexpected(
        PackageError{PackageError::Kind::notAPlugin, "the package holds no plugin/manifest.json"});
  }
  auto manifest = decodeManifest(manifestFile->content);
  if (!manifest) {
    return std::unexpected(PackageError{PackageError::Kind::notAPlugin,
                                        "plugin/manifest.json: " + manifest.error().describe()});
  }
  // A host can thus rely on the index's name and version being those of the manifest that will be
  // loaded.
  if (manifest->name() != index.name || manifest->version().string() != index.version) {
    return std::unexpected(mismatch(
        "the index names " + jsonQuoted(index.name) + " " + index.version + ", the manifest " +
        jsonQuoted(manifest->name()) + " " + manifest->version().string()));
  }
  // A missing signature is no error here: the default signer says "not signed", and the caller
  // decides what to make of it.
  if (!index.signature) return PackageSigner{};
  const auto key = PublicKey::fromHex(index.signature->publicKey);
  // A key that cannot be parsed and a signature that does not match give the same error. The
  // signed text is rebuilt from the parsed fields, not taken from the index file's bytes.
  if (!key || !key->verifies(index.signedText(), index.signature->value)) {
    return std::unexpected(
        PackageError{PackageError::Kind::badSignature, "the signature does not match the index"});
  }
  if (auto name = trusted.nameOf(*key)) {
    return PackageSigner{PackageSigner::Kind::trusted, *name, key->fingerprint()};
  }
  // A valid signature by a key outside the trusted set is accepted, with an empty name and the
  // key's fingerprint to show the user.
  return PackageSigner{PackageSigner::Kind::unknownKey, "", key->fingerprint()};
}

std::expected<std::string, PackageError> packageBytes(const PackageIndex& index,
                                                      const std::vector<PluginFile>& files) {
  const Utf8Locale utf8;
  // Declared before the archive, which holds a pointer to it and may still write while being
  // freed.
  std::string out;
  std::unique_ptr<archive, WriteFree> a(archive_write_new());
  const auto failed = [&] {
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        "cannot write the package: " + archiveError(a.get())});
  };
  // Names as their bytes when one is not in NFC: reading a UTF-8 name back makes it NFC, and
  // the fingerprint covers the names as they are. Other tar readers then warn of the unknown
  // "hdrcharset" keyword, so it is left out where it is not needed.
  const bool allNfc = std::all_of(files.begin(), files.end(), [](const PluginFile& file) {
    return nfc(file.name) == file.name;
  });
  // The order matters: the format must be chosen before its option can be set, and all of this
  // comes before the open. A last block of 1 byte means the output is not padded to a full block.
  // The first failing call ends the chain, and failed() reports its error.
  if (archive_write_set_format_pax(a.get()) != ARCHIVE_OK ||
      archive_write_add_filter_none(a.get()) != ARCHIVE_OK ||
      (!allNfc &&
       archive_write_set_format_option(a.get(), "pax", "hdrcharset", "BINARY") != ARCHIVE_OK) ||
      archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
      archive_write_open2(a.get(), &out, nullptr, appendToString, nullptr, nullptr) != ARCHIVE_OK) {
    return failed();
  }
  // The index has no time of its own, so it takes one from the files and not from the clock;
  // packing the same files later does not change it.
  FileTime newest;
  for (const auto& file : files) {
    if (file.modified.seconds > newest.seconds) newest = file.modified;
  }
  // The size is set before the header is written, since tar stores it ahead of the data.
  // Permissions are fixed at 0644 whatever the source file had. Empty content needs no data call,
  // and a short write counts as a failure.
  const auto add = [&](const std::string& name, const std::string& content, FileTime time) {
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_copy_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
    archive_entry_set_mtime(entry.get(), static_cast<time_t>(time.seconds),
                            static_cast<long>(time.nanoseconds));
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) return false;
    return content.empty() || archive_write_data(a.get(), content.data(), content.size()) ==
                                  static_cast<la_ssize_t>(content.size());
  };
  if (!add(std::string(kPackageIndexName), index.jsonText(), newest)) return failed();
  for (const auto& file : files) {
    if (!add(std::string(kPluginPrefix) + file.name, file.content, file.modified)) return failed();
  }
  // Closing writes the end of the archive into out, so it must come before the return, and its
  // failure must be seen: without it the package would be cut short.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return failed();
  return out;
}

std::expected<PackageIndex, PackageError> packPlugin(const std::string& folder,
                                                     const std::string& output,
                                                     const SigningKey* key) {
  auto plugin = Plugin::load(Folder::atPath(folder));
  if (!plugin) {
    return std::unexpected(
        PackageError{PackageError::Kind::notAPlugin, folder + ": " + plugin.error().describe()});
  }
  // The folder is read a second time here, after Plugin::load, which is why the fingerprint is
  // compared with the loaded plugin's checksum below.
  const std::vector<PluginFile> files = QUILLANTRA_TRY(readPluginFiles(folder));
  PackageIndex index{plugin->name(), plugin->manifest().version().string(), fingerprintOf(files),
                     contentDigest(files), std::nullopt};
  // The files read are the ones the plugin was loaded from, unless the folder changed between.
  if (index.fingerprint != plugin->checksum().value()) {
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        folder + ": the folder changed while it was packed"});
  }
  // Signing comes after the other fields are filled in, because signedText covers them. Adding the
  // signature afterwards does not alter that text.
  if (key != nullptr) {
    index.signature =
        PackageIndex::Signature{key->publicKey().hex(), key->sign(index.signedText())};
  }
  const std::string bytes = QUILLANTRA_TRY(packageBytes(index, files));

  // Written beside the output and renamed over it, so that a failure leaves no half package.
  const auto slash = output.rfind('/');
  // The temporary file must share the output's folder, as rename does not work across file
  // systems. "out/a.qplugin" gives "out", "a.qplugin" gives ".", and "/a.qplugin" has its slash at
  // 0, where the maximum with 1 keeps "/" instead of an empty string.
  const std::string dir =
      slash == std::string::npos ? "." : output.substr(0, std::max<std::size_t>(slash, 1));
  std::string temporary = dir + "/.qplugin.XXXXXX";
  // mkostemp replaces the X's in the string itself, so from here on temporary holds the real name
  // used by unlink and rename.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  // The error number is passed in by value, so the unlink cannot overwrite it before the message
  // is made.
  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        output + ": cannot write it: " + errorNumberText(error)});
  };
  // No temporary file exists in this case, so there is nothing to unlink.
  if (fd < 0) {
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        output + ": cannot write it: " + errorNumberText(errno)});
  }
  // mkostemp creates the file readable by its owner only; a package gets the usual 0644. After a
  // failed step the later ones are skipped, which leaves errno as that step set it.
  bool ok = ::fchmod(fd, 0644) == 0;
  ok = ok && writeWhole(fd, bytes);
  // The data is forced to disk before the rename, so that a crash does not leave the output name
  // on a file whose contents were never stored.
  ok = ok && ::fsync(fd) == 0;
  int error = errno;
  // close can report a write error of its own. It counts only if all went well before; otherwise
  // the earlier error is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) return fail(error);
  // The rename replaces an existing output in one step, so other processes see either the old
  // package or the complete new one.
  if (::rename(temporary.c_str(), output.c_str()) != 0) return fail(errno);
  return index;
}

}  // namespace quillantra
