// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "quillantra/files/internal/file_attributes.h"
#include "quillantra/files/file_error.h"
#include "quillantra/files/internal/open_file.h"
#include "quillantra/files/internal/open_folder.h"

namespace quillantra {

// The whole content of the regular file at `path`, read into memory with plain reads (never a
// memory map: a file truncated under a map kills the process). Anything that is not a
// regular file is refused before it is opened (a FIFO would block, a device may never end);
// a final symbolic link is refused, not followed, even when the file is swapped for a link
// after it was checked. Content shorter or longer than the size first seen reads correctly.
[[nodiscard]] std::expected<std::string, FileError> readWholeFile(const std::string& path);

// As above, for a caller that has just read the entry's attributes without following a final
// link: an entry whose attributes show another type than regular is refused without touching
// the file again; attributes without a type are checked afresh.
[[nodiscard]] std::expected<std::string, FileError> readWholeFile(const std::string& path,
                                                                  const FileAttributes& known);

// As above, refusing content longer than `limit` bytes with EFBIG: a file whose size already
// shows it is refused unread, one that grows past it while it is read is refused as soon as the
// reads pass the limit, so no more than `limit` + 1 bytes are ever held.
[[nodiscard]] std::expected<std::string, FileError> readWholeFile(const std::string& path,
                                                                  const FileAttributes& known,
                                                                  std::size_t limit);

// As readWholeFile with attributes of a regular file and a limit, for the entry `name` directly
// in `folder`: the same refusals (a link is not followed, a FIFO is never waited on, only a
// regular file is read, content beyond `limit` fails with EFBIG), looked up by that one name.
// A name that is empty, "." or "..", or holds a "/" or a NUL is refused unopened. Errors name
// the file by the folder's path and the name (OpenFolder::pathOf), built only on failure.
[[nodiscard]] std::expected<std::string, FileError> readWholeFileIn(const OpenFolder& folder,
                                                                    const std::string& name,
                                                                    std::size_t limit);

// Reads the regular file at `path` from start to end in pieces of at most 256 KiB, handing each
// to `consume` in order, without holding the whole file in memory; `consume` returns false to
// stop early. The same refusals as readWholeFile with attributes. Gives the number of bytes
// handed over.
[[nodiscard]] std::expected<std::int64_t, FileError> readFileInPieces(
    const std::string& path, const FileAttributes& known,
    const std::function<bool(std::string_view piece)>& consume);

// As above, from a regular file already open (see FileManager::openEntry); `path` names it in
// errors.
[[nodiscard]] std::expected<std::int64_t, FileError> readFileInPieces(
    const std::string& path, const OpenFile& file,
    const std::function<bool(std::string_view piece)>& consume);

}  // namespace quillantra
