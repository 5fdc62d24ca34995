// SPDX-License-Identifier: MIT
#include "quillantra/files/internal/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "quillantra/base/internal/try.h"

namespace quillantra {
namespace {

FileError readError(const std::string& path, int errorNumber) {
  return FileError{FileError::Operation::readFile, path, errorNumber, {}};
}

const char* kindText(FileAttributes::Type type) {
  switch (type) {
    case FileAttributes::Type::symbolicLink:
      return "symbolic link";
    case FileAttributes::Type::fifo:
      return "FIFO";
    case FileAttributes::Type::socket:
      return "socket";
    case FileAttributes::Type::characterDevice:
      return "character device";
    case FileAttributes::Type::blockDevice:
      return "block device";
    default:
      return "unknown kind";
  }
}

FileError notRegular(const std::string& path, FileAttributes::Type type) {
  if (type == FileAttributes::Type::directory) return readError(path, EISDIR);
  return FileError{FileError::Operation::readFile, path, 0,
                   std::string("not a regular file (") + kindText(type) + ")"};
}

// Where a file is opened from: a path (from the working folder, for a relative one), or one
// name in an open folder. The full path is built only for an error.
struct Location {
  int folderFd;
  const char* name;
  const std::string* path;   // the path, or nullptr
  const OpenFolder* folder;  // the folder of `name`, or nullptr

  static Location of(const std::string& path) { return {AT_FDCWD, path.c_str(), &path, nullptr}; }
  static Location in(const OpenFolder& folder, const std::string& name) {
    return {folder.fd(), name.c_str(), nullptr, &folder};
  }
  [[nodiscard]] std::string pathText() const { return path ? *path : folder->pathOf(name); }
  [[nodiscard]] FileError error(int errorNumber) const {
    return readError(pathText(), errorNumber);
  }
};

// Opens a file known (from a moment ago) to be regular and checks that it still is.
std::expected<OpenFile, FileError> openRegularFile(const Location& where) {
  // O_NOFOLLOW: a file swapped for a link since it was checked is refused, not followed.
  // O_NONBLOCK and O_NOCTTY: should it have become a FIFO or a terminal meanwhile, opening
  // neither waits for a writer nor adopts a terminal; fstat below then refuses it.
  const int fd = ::openat(where.folderFd, where.name,
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(where.error(errno));
  OpenFile unchecked(fd, 0);

  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(where.error(errno));
  const auto type = fileTypeOfMode(status.st_mode);
  if (type != FileAttributes::Type::regular)
    return std::unexpected(notRegular(where.pathText(), type));
  return OpenFile(unchecked.release(), std::max<std::int64_t>(status.st_size, 0));
}

// Fills buffer[used, size) from the file until it is full or the file ends; gives the errno of
// a failed read, or 0. `offset` is how much of the file came before this buffer.
//
// A read that comes back short exactly at the size fstat gave is taken as the end: that saves
// the one more read that would only say so, which for small files is a sixth of the system
// calls. Content beyond that size still fills the buffer, and is read on; pseudo-files that
// report no size are read until a read returns nothing.
int readInto(const OpenFile& file, char* buffer, std::size_t size, std::int64_t offset,
             std::size_t& used, bool& atEnd) {
  while (used < size) {
    // The kernel moves at most about 2 GiB per call; ask for 1 GiB at a time.
    const std::size_t chunk = std::min<std::size_t>(size - used, std::size_t{1} << 30);
    const ssize_t got = ::read(file.fd(), buffer + used, chunk);
    if (got > 0) {
      used += static_cast<std::size_t>(got);
      if (static_cast<std::size_t>(got) < chunk && file.size() > 0 &&
          offset + static_cast<std::int64_t>(used) == file.size()) {
        atEnd = true;
        return 0;
      }
    } else if (got == 0) {
      atEnd = true;
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// `limit`: the most content accepted; more fails with EFBIG, refused unread when the size
// already shows it, else as soon as the reads pass it.
std::expected<std::string, FileError> readRegularFile(const Location& where, std::size_t limit) {
  auto file = QUILLANTRA_TRY(openRegularFile(where));
  if (static_cast<std::uint64_t>(file.size()) > limit) return std::unexpected(where.error(EFBIG));

  std::string content;
  try {
    // One byte beyond the expected size, so that a file of exactly that size ends with one
    // read returning 0 and no regrowth.
    std::size_t capacity = static_cast<std::size_t>(file.size()) + 1;
    std::size_t used = 0;
    bool atEnd = false;
    int failure = 0;
    while (!atEnd && failure == 0) {
      // Grows the string without zero-filling what the reads overwrite anyway.
      content.resize_and_overwrite(capacity, [&](char* buffer, std::size_t size) {
        failure = readInto(file, buffer, size, 0, used, atEnd);
        return used;
      });
      if (!atEnd && failure == 0) {
        // The file grew since its size was taken.
        if (used > limit || capacity > content.max_size() / 2) {
          failure = EFBIG;
        } else {
          // Up to one byte past the limit: reading that byte shows the file is too long.
          capacity = limit < capacity * 2 - 1 ? limit + 1 : capacity * 2;
        }
      }
    }
    if (failure != 0) return std::unexpected(where.error(failure));
  } catch (const std::bad_alloc&) {
    return std::unexpected(where.error(ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(where.error(EFBIG));
  }
  return content;
}

}  // namespace

std::expected<std::string, FileError> readWholeFile(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::unexpected(readError(path, errno));
  const auto type = fileTypeOfMode(status.st_mode);
  if (type != FileAttributes::Type::regular) return std::unexpected(notRegular(path, type));
  return readRegularFile(Location::of(path), std::numeric_limits<std::size_t>::max());
}

// Refuses, before anything is opened, an entry that the attributes show not to be regular.
std::optional<FileError> refusal(const std::string& path, const FileAttributes& known) {
  if (known.type && *known.type != FileAttributes::Type::regular) {
    return notRegular(path, *known.type);
  }
  if (!known.type) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return readError(path, errno);
    const auto type = fileTypeOfMode(status.st_mode);
    if (type != FileAttributes::Type::regular) return notRegular(path, type);
  }
  return std::nullopt;
}

std::expected<std::string, FileError> readWholeFile(const std::string& path,
                                                    const FileAttributes& known) {
  if (auto refused = refusal(path, known)) return std::unexpected(std::move(*refused));
  return readRegularFile(Location::of(path), std::numeric_limits<std::size_t>::max());
}

std::expected<std::string, FileError> readWholeFile(const std::string& path,
                                                    const FileAttributes& known,
                                                    std::size_t limit) {
  if (auto refused = refusal(path, known)) return std::unexpected(std::move(*refused));
  return readRegularFile(Location::of(path), limit);
}

std::expected<std::string, FileError> readWholeFileIn(const OpenFolder& folder,
                                                      const std::string& name, std::size_t limit) {
  // One name of an entry directly in the folder: with a "/" it could reach through a link
  // into another folder, "." and ".." are folders themselves, and a NUL would cut it short.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    return std::unexpected(FileError{FileError::Operation::readFile, folder.pathOf(name), 0,
                                     "not a name of an entry directly in the folder"});
  }
  return readRegularFile(Location::in(folder, name), limit);
}

std::expected<std::int64_t, FileError> readFileInPieces(
    const std::string& path, const FileAttributes& known,
    const std::function<bool(std::string_view piece)>& consume) {
  if (auto refused = refusal(path, known)) return std::unexpected(std::move(*refused));
  const auto file = QUILLANTRA_TRY(openRegularFile(Location::of(path)));
  return readFileInPieces(path, file, consume);
}

std::expected<std::int64_t, FileError> readFileInPieces(
    const std::string& path, const OpenFile& file,
    const std::function<bool(std::string_view piece)>& consume) {
  // Small files need no more than their size (and one byte to see the end in the same
  // read); large ones go through a buffer that stays in the processor's cache.
  constexpr std::size_t kPieceSize = std::size_t{256} << 10;
  const std::size_t bufferSize =
      std::min<std::size_t>(static_cast<std::size_t>(file.size()) + 1, kPieceSize);
  // Small files are read into the stack; only larger ones need a heap buffer.
  constexpr std::size_t kStackSize = 16 << 10;
  char stackBuffer[kStackSize];
  std::unique_ptr<char[]> heapBuffer;
  char* buffer = stackBuffer;
  if (bufferSize > kStackSize) {
    try {
      heapBuffer.reset(new char[bufferSize]);
    } catch (const std::bad_alloc&) {
      return std::unexpected(readError(path, ENOMEM));
    }
    buffer = heapBuffer.get();
  }

  std::int64_t total = 0;
  bool atEnd = false;
  while (!atEnd) {
    std::size_t used = 0;
    if (const int failure = readInto(file, buffer, bufferSize, total, used, atEnd)) {
      return std::unexpected(readError(path, failure));
    }
    if (used == 0) break;
    total += static_cast<std::int64_t>(used);
    if (!consume(std::string_view(buffer, used))) break;
  }
  return total;
}

}  // namespace quillantra
