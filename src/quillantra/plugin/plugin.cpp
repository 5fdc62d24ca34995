// SPDX-License-Identifier: MIT
#include "quillantra/plugin/plugin.h"

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "quillantra/checksum/internal/checksum_file_loading.h"
#include "quillantra/files/internal/file_reading.h"
#include "quillantra/manifest/internal/manifest_decoding.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {
namespace {

// Why the bytes are no text: the first byte that does not begin a well-formed sequence.
std::string invalidUtf8Reason(std::string_view text, std::size_t offset) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(text[offset]);
  std::string reason = "not valid UTF-8 text: byte 0x";
  reason += kHex[byte >> 4];
  reason += kHex[byte & 0xF];
  reason += " at offset " + std::to_string(offset);
  return reason;
}

// The script's bytes as text. Our texts are UTF-8, so the script must be: anything else is refused
// rather than read as something it is not. A leading byte order mark is not part of the text.
std::expected<std::string, FileError> scriptText(const std::string& path, std::string bytes) {
  if (const auto bad = firstInvalidUtf8(bytes)) {
    return std::unexpected(
        FileError{FileError::Operation::readFile, path, 0, invalidUtf8Reason(bytes, *bad)});
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.erase(0, kByteOrderMark.size());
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
    // The fingerprint comes first; it keeps the bytes of the two plugin files as it reads
    // them, so that they are read once and are exactly what the checksum covers.
    static const std::vector<std::string> pluginFiles{manifestBasename().string(),
                                                      mainJSBasename().string()};
    auto fingerprint = fingerprintFolderKeeping(folder, pluginFiles, defaultFileManager());
    if (!fingerprint) return failure(folder, std::move(fingerprint).error());

    // A file the listing did not hold is read now, for the error that says why it is missing.
    auto manifestBytes =
        fingerprint->contents[0]
            ? std::expected<std::string, FileError>(std::move(*fingerprint->contents[0]))
            : readWholeFile(manifestBasename().fileURL(folder).path());
    if (!manifestBytes) return failure(folder, std::move(manifestBytes).error());

    auto manifest = decodeManifest(*manifestBytes);
    if (!manifest) return failure(folder, std::move(manifest).error());

    const std::string scriptPath = mainJSBasename().fileURL(folder).path();
    auto scriptBytes =
        fingerprint->contents[1]
            ? std::expected<std::string, FileError>(std::move(*fingerprint->contents[1]))
            : readWholeFile(scriptPath);
    if (!scriptBytes) return failure(folder, std::move(scriptBytes).error());
    auto code = scriptText(scriptPath, std::move(*scriptBytes));
    if (!code) return failure(folder, std::move(code).error());

    return Plugin(std::move(*manifest), JavaScript{std::move(*code)},
                  std::move(fingerprint->checksum));
  } catch (const std::bad_alloc&) {
    return failure(folder, FileError{FileError::Operation::readFile, folder.path(), ENOMEM, {}});
  }
}

}  // namespace quillantra
