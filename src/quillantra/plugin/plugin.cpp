#include "quillantra/plugin/plugin.h"

#include <cerrno>
#include <new>

#include "quillantra/checksum/checksum_file_loading.h"
#include "quillantra/files/file_reading.h"
#include "quillantra/text/unicode_text.h"

namespace quillantra {
namespace {

// Where a text stops being UTF-8: the offset of the first byte that does not begin a
// well-formed sequence. Only called for a text known to be ill-formed.
std::size_t firstInvalidOffset(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size() || !isValidUtf8(text.substr(i, length))) return i;
    i += length;
  }
  return text.size();
}

std::string invalidUtf8Reason(std::string_view text) {
  const std::size_t offset = firstInvalidOffset(text);
  std::string reason = "not valid UTF-8 text";
  if (offset < text.size()) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(text[offset]);
    reason += ": byte 0x";
    reason += kHex[byte >> 4];
    reason += kHex[byte & 0xF];
    reason += " at offset " + std::to_string(offset);
  }
  return reason;
}

// The script as text. Our texts are UTF-8, so the script must be: anything else is refused
// rather than read as something it is not. A leading byte order mark is not part of the text.
std::expected<std::string, FileError> readScript(const std::string& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) return bytes;
  if (!isValidUtf8(*bytes)) {
    return std::unexpected(
        FileError{FileError::Operation::readFile, path, 0, invalidUtf8Reason(*bytes)});
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes->starts_with(kByteOrderMark)) bytes->erase(0, kByteOrderMark.size());
  return bytes;
}

std::expected<Plugin, PluginLoadError> failure(const Folder& folder, PluginLoadError::Cause cause) {
  return std::unexpected(PluginLoadError(folder, std::move(cause)));
}

}  // namespace

const Basename& Plugin::manifestBasename() {
  static const Basename basename(*Filename::from("manifest"), "json");
  return basename;
}

const Basename& Plugin::mainJSBasename() {
  static const Basename basename(*Filename::from("main"), "js");
  return basename;
}

std::expected<Plugin, PluginLoadError> Plugin::load(const Folder& folder) {
  try {
    auto checksum = fingerprintFolder(folder, defaultFileManager());
    if (!checksum) return failure(folder, std::move(checksum).error());

    auto manifestBytes = readWholeFile(manifestBasename().fileURL(folder).path());
    if (!manifestBytes) return failure(folder, std::move(manifestBytes).error());

    auto manifest = decodeManifest(*manifestBytes);
    if (!manifest) return failure(folder, std::move(manifest).error());

    auto code = readScript(mainJSBasename().fileURL(folder).path());
    if (!code) return failure(folder, std::move(code).error());

    return Plugin(std::move(*manifest), JavaScript{std::move(*code)}, std::move(*checksum));
  } catch (const std::bad_alloc&) {
    return failure(folder, FileError{FileError::Operation::readFile, folder.path(), ENOMEM, {}});
  }
}

}  // namespace quillantra
