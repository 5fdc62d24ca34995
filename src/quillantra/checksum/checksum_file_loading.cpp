// SPDX-License-Identifier: MIT
#include "quillantra/checksum/internal/checksum_file_loading.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <new>
#include <vector>

#include "quillantra/base/internal/try.h"
#include "quillantra/checksum/internal/sha256.h"
#include "quillantra/files/internal/file_reading.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {
namespace {

std::unexpected<ChecksumFailure> failure(ChecksumError error) {
  return std::unexpected(ChecksumFailure(std::move(error)));
}
std::unexpected<ChecksumFailure> failure(FileError error) {
  return std::unexpected(ChecksumFailure(std::move(error)));
}

// Memory ran out (a file of some gigabytes): reported as the read failing for lack of memory.
std::unexpected<ChecksumFailure> outOfMemory(std::string path) {
  return failure(FileError{FileError::Operation::readFile, std::move(path), ENOMEM, {}});
}

using Digits = std::array<char, 64>;

std::string_view view(const Digits& digits) { return {digits.data(), digits.size()}; }

// Fixed notation with the shortest digits that read back to the same double; the default
// format would switch to exponents for round numbers ("1e+09"). Every finite double fits in
// 400 characters this way (the longest, the smallest subnormal, takes about 330).
using TimeBuffer = std::array<char, 404>;
std::string_view writeTime(double secondsSince1970, TimeBuffer& buffer) {
  char* const end = buffer.data() + buffer.size() - 3;
  auto result = std::to_chars(buffer.data(), end, secondsSince1970, std::chars_format::fixed);
  if (result.ec != std::errc{}) result = std::to_chars(buffer.data(), end, secondsSince1970);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const bool numeral = text.find_first_of("0123456789") != std::string_view::npos;
  if (!numeral || text.find_first_of(".e") != std::string_view::npos) return text;
  *result.ptr = '.';
  *(result.ptr + 1) = '0';
  return {buffer.data(), text.size() + 2};
}

// An entry's fingerprint from its content's digest and its modification time: the digest of
// "time digest,content digest". The time text and the joined digests are ASCII, which is its
// own UTF-8 form, and far below the size limit: they are digested without checks that could
// only pass.
Digits entryValue(const Digits& contentDigest, double modificationDate, Sha256& sha256) {
  TimeBuffer timeBuffer;
  sha256.begin();
  sha256.update(writeTime(modificationDate, timeBuffer));
  const Digits timeDigest = sha256.finishDigits();

  sha256.begin();
  sha256.update(view(timeDigest));
  sha256.update(",");
  sha256.update(view(contentDigest));
  return sha256.finishDigits();
}

// The fingerprint of the entry at `path`; `url` makes the entry's URL for the errors that
// carry it (building it for every entry would cost more than it is worth).
template <typename MakeURL>
std::expected<Digits, ChecksumFailure> fingerprintEntry(const std::string& path, const MakeURL& url,
                                                        std::string* keptContent,
                                                        const FileManager& fileManager,
                                                        Sha256& sha256) {
  auto entry = fileManager.openEntry(path);
  if (!entry) return failure(std::move(entry).error());
  const FileAttributes* attributes = &entry->attributes;
  // Attributes without a type go on; reading then checks the entry itself.
  if (attributes->type == FileAttributes::Type::symbolicLink) {
    return failure(ChecksumError::AttemptedChecksumOnSymbolicLink{url()});
  }
  // A time that is not a number (a NaN or an infinity from some file manager) is no date.
  if (!attributes->modificationDate || !std::isfinite(*attributes->modificationDate)) {
    return failure(
        ChecksumError::CannotReadFileModificationDate{url(), attributes->attributeMap()});
  }
  // Refused from its size, before gigabytes are read only to be refused.
  if (attributes->size >= ChecksumError::kMaxLength) {
    return failure(ChecksumError::DataTooLarge{attributes->size});
  }

  // The content is digested as it is read, piece by piece: the digest is the one of the whole
  // content, without holding a large file in memory or paying to map in fresh pages for it.
  std::int64_t length = 0;
  if (keptContent != nullptr) keptContent->reserve(static_cast<std::size_t>(attributes->size));
  sha256.begin();
  const auto consume = [&](std::string_view piece) {
    length += static_cast<std::int64_t>(piece.size());
    if (length >= ChecksumError::kMaxLength) return false;  // it grew past the limit
    sha256.update(piece);
    if (keptContent != nullptr) keptContent->append(piece);
    return true;
  };
  auto read = entry->file ? readFileInPieces(path, *entry->file, consume)
                          : readFileInPieces(path, *attributes, consume);
  if (!read) return failure(std::move(read).error());
  if (length >= ChecksumError::kMaxLength) return failure(ChecksumError::DataTooLarge{length});
  return entryValue(sha256.finishDigits(), *attributes->modificationDate, sha256);
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Record {
  std::string path;     // the path as listed
  std::string nfcPath;  // its NFC form where that differs; empty for ASCII paths
  Digits value;         // the entry's fingerprint

  [[nodiscard]] std::string_view sortKey() const {
    return nfcPath.empty() ? std::string_view(path) : std::string_view(nfcPath);
  }
};

// The folder's fingerprint from its entries' records: a line "path,value" per entry in path
// order, joined by line feeds and digested.
std::expected<Checksum, ChecksumFailure> combinedValue(const std::vector<Record>& records,
                                                       Sha256& sha256) {
  // By the scalar values of the NFC forms (textCompare's order): the keys are NFC already,
  // and UTF-8 byte order is scalar-value order. Two names that differ only in composition
  // ("e" + U+0301 beside U+00E9) can sit side by side on this file system; their bytes
  // break the tie, so that the value never depends on the listing order.
  std::vector<const Record*> order;
  order.reserve(records.size());
  for (const auto& record : records) order.push_back(&record);
  std::sort(order.begin(), order.end(), [](const Record* a, const Record* b) {
    const int byKey = a->sortKey().compare(b->sortKey());
    return byKey != 0 ? byKey < 0 : a->path < b->path;
  });

  std::size_t length = 0;
  bool allValid = true;
  for (const auto& record : records) {
    length += record.path.size() + 1 + record.value.size() + 1;
    // The digits and separators are ASCII; only a path can lack a UTF-8 form.
    if (!record.nfcPath.empty() || !isAscii(record.path)) {
      allValid = allValid && isValidUtf8(record.path);
    }
  }
  std::string lines;
  lines.reserve(length);
  for (const Record* record : order) {
    if (record != order.front()) lines += '\n';
    lines += record->path;
    lines += ',';
    lines += view(record->value);
  }
  if (!allValid) return failure(ChecksumError::CannotGetUTF8DataFromString{std::move(lines)});
  auto value = sha256.digest(bytesOf(lines));
  if (!value) return failure(std::move(value).error());
  return Checksum(std::move(*value));
}

Record recordOf(std::string path, const Digits& value) {
  std::string nfcPath = isAscii(path) ? std::string() : nfc(path);
  if (nfcPath == path) nfcPath.clear();
  return Record{std::move(path), std::move(nfcPath), value};
}

}  // namespace

std::string modificationTimeText(double secondsSince1970) {
  TimeBuffer buffer;
  return std::string(writeTime(secondsSince1970, buffer));
}

std::expected<Checksum, ChecksumFailure> fingerprintFile(const Url& url,
                                                         const FileManager& fileManager) {
  try {
    Sha256 sha256;
    const auto value = QUILLANTRA_TRY(fingerprintEntry(
        url.path(), [&] { return url; }, nullptr, fileManager, sha256));
    return Checksum(std::string(view(value)));
  } catch (const std::bad_alloc&) {
    return outOfMemory(url.path());
  }
}

std::expected<Checksum, ChecksumFailure> fingerprintFile(const FileURL& file,
                                                         const FileManager& fileManager) {
  return fingerprintFile(file.url(), fileManager);
}

std::expected<FolderFingerprint, ChecksumFailure> fingerprintFolderKeeping(
    const Folder& folder, const std::vector<std::string>& keptPaths,
    const FileManager& fileManager) {
  try {
    auto listing = fileManager.listRecursively(folder.path());
    if (!listing) return failure(ChecksumError::CannotEnumerateFolder{folder});

    FolderFingerprint result{Checksum(std::string()), {}};
    result.contents.resize(keptPaths.size());

    Sha256 sha256;
    std::string prefix = folder.path();
    if (!prefix.ends_with('/')) prefix += '/';
    std::string entryPath;  // reused: one allocation for the whole listing
    std::vector<Record> records;
    records.reserve(listing->size());
    for (std::string& path : *listing) {
      entryPath.assign(prefix).append(path);
      std::string* kept = nullptr;
      for (std::size_t i = 0; i < keptPaths.size(); ++i) {
        if (keptPaths[i] == path) kept = &result.contents[i].emplace();
      }
      const auto value = QUILLANTRA_TRY(fingerprintEntry(
          entryPath, [&] { return folder.url().appendingPathComponent(path); }, kept, fileManager,
          sha256));
      records.push_back(recordOf(std::move(path), value));
    }

    result.checksum = QUILLANTRA_TRY(combinedValue(records, sha256));
    return result;
  } catch (const std::bad_alloc&) {
    return outOfMemory(folder.path());
  }
}

std::expected<Checksum, ChecksumFailure> fingerprintEntries(
    const std::vector<FingerprintEntry>& entries) {
  try {
    Sha256 sha256;
    std::vector<Record> records;
    records.reserve(entries.size());
    for (const FingerprintEntry& entry : entries) {
      if (entry.content.size() >= static_cast<std::size_t>(ChecksumError::kMaxLength)) {
        return failure(
            ChecksumError::DataTooLarge{static_cast<std::int64_t>(entry.content.size())});
      }
      sha256.begin();
      sha256.update(entry.content);
      records.push_back(
          recordOf(entry.path, entryValue(sha256.finishDigits(), entry.modificationDate, sha256)));
    }
    return combinedValue(records, sha256);
  } catch (const std::bad_alloc&) {
    return outOfMemory("the plugin's files");
  }
}

std::expected<Checksum, ChecksumFailure> fingerprintFolder(const Folder& folder,
                                                           const FileManager& fileManager) {
  return QUILLANTRA_TRY(fingerprintFolderKeeping(folder, {}, fileManager)).checksum;
}

std::expected<Checksum, ChecksumFailure> fingerprintFolder(const Folder& folder) {
  return fingerprintFolder(folder, defaultFileManager());
}

std::expected<Checksum, ChecksumFailure> fingerprintFile(const FileURL& file) {
  return fingerprintFile(file, defaultFileManager());
}

std::expected<Checksum, ChecksumFailure> fingerprintFile(const Url& file) {
  return fingerprintFile(file, defaultFileManager());
}

}  // namespace quillantra
