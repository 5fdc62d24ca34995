#pragma once

#include <expected>
#include <string>

#include "quillantra/files/file_attributes.h"
#include "quillantra/files/file_error.h"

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

}  // namespace quillantra
