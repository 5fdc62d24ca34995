#include "quillantra/checksum/checksum_file_loading.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <new>
#include <vector>

#include "quillantra/checksum/sha256.h"
#include "quillantra/files/file_reading.h"
#include "quillantra/text/unicode_text.h"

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

std::expected<std::string, ChecksumFailure> fingerprintEntry(const Url& url,
                                                             const FileManager& fileManager) {
  const std::string path = url.path();
  auto attributes = fileManager.attributes(path);
  if (!attributes) return failure(std::move(attributes).error());
  // Attributes without a type go on; reading then checks the entry itself.
  if (attributes->type == FileAttributes::Type::symbolicLink) {
    return failure(ChecksumError::AttemptedChecksumOnSymbolicLink{url});
  }
  if (!attributes->modificationDate) {
    return failure(ChecksumError::CannotReadFileModificationDate{url, attributes->attributeMap()});
  }
  // Refused from its size, before gigabytes are read only to be refused.
  if (attributes->size >= ChecksumError::kMaxLength) {
    return failure(ChecksumError::DataTooLarge{attributes->size});
  }

  auto content = readWholeFile(path, *attributes);
  if (!content) return failure(std::move(content).error());
  auto contentDigest = sha256(bytesOf(*content));
  if (!contentDigest) return failure(std::move(contentDigest).error());
  content = std::string();  // frees a large file's bytes before the remaining work

  auto timeDigest = sha256(modificationTimeText(*attributes->modificationDate));
  if (!timeDigest) return failure(std::move(timeDigest).error());

  std::string joined;
  joined.reserve(timeDigest->size() + 1 + contentDigest->size());
  joined += *timeDigest;
  joined += ',';
  joined += *contentDigest;
  auto value = sha256(joined);
  if (!value) return failure(std::move(value).error());
  return std::move(*value);
}

struct Record {
  std::string sortKey;  // the path's NFC form
  std::string path;     // the path as listed
  std::string value;    // the entry's fingerprint
};

}  // namespace

std::string modificationTimeText(double secondsSince1970) {
  // Fixed notation with the shortest digits that read back to the same double; the default
  // format would switch to exponents for round numbers ("1e+09"). Every finite double fits in
  // 400 characters this way (the longest, the smallest subnormal, takes about 330).
  std::array<char, 400> buffer;
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), secondsSince1970,
                              std::chars_format::fixed);
  if (result.ec != std::errc{}) {
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), secondsSince1970);
  }
  std::string text(buffer.data(), result.ptr);
  const bool numeral = text.find_first_of("0123456789") != std::string::npos;
  if (numeral && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::expected<Checksum, ChecksumFailure> fingerprintFile(const Url& url,
                                                         const FileManager& fileManager) {
  try {
    auto value = fingerprintEntry(url, fileManager);
    if (!value) return std::unexpected(std::move(value).error());
    return Checksum(std::move(*value));
  } catch (const std::bad_alloc&) {
    return outOfMemory(url.path());
  }
}

std::expected<Checksum, ChecksumFailure> fingerprintFile(const FileURL& file,
                                                         const FileManager& fileManager) {
  return fingerprintFile(file.url(), fileManager);
}

std::expected<Checksum, ChecksumFailure> fingerprintFolder(const Folder& folder,
                                                           const FileManager& fileManager) {
  try {
    auto listing = fileManager.listRecursively(folder.path());
    if (!listing) return failure(ChecksumError::CannotEnumerateFolder{folder});

    std::vector<Record> records;
    records.reserve(listing->size());
    for (std::string& path : *listing) {
      auto value = fingerprintEntry(folder.url().appendingPathComponent(path), fileManager);
      if (!value) return std::unexpected(std::move(value).error());
      std::string key = nfc(path);
      records.push_back(Record{std::move(key), std::move(path), std::move(*value)});
    }

    // By the scalar values of the NFC forms (textCompare's order): the keys are NFC already,
    // and UTF-8 byte order is scalar-value order. Two names that differ only in composition
    // ("e" + U+0301 beside U+00E9) can sit side by side on this file system; their bytes
    // break the tie, so that the value never depends on the listing order.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
      const int order = a.sortKey.compare(b.sortKey);
      return order != 0 ? order < 0 : a.path < b.path;
    });

    std::size_t length = 0;
    for (const auto& record : records) length += record.path.size() + 1 + record.value.size() + 1;
    std::string lines;
    lines.reserve(length);
    for (const auto& record : records) {
      if (&record != &records.front()) lines += '\n';
      lines += record.path;
      lines += ',';
      lines += record.value;
    }
    auto value = sha256(lines);
    if (!value) return failure(std::move(value).error());
    return Checksum(std::move(*value));
  } catch (const std::bad_alloc&) {
    return outOfMemory(folder.path());
  }
}

}  // namespace quillantra
