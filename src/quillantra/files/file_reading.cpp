#include "quillantra/files/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

namespace quillantra {
namespace {

// Closes a file descriptor when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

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

// Opens a file known (from a moment ago) to be regular and reads it to its end.
std::expected<std::string, FileError> readRegularFile(const std::string& path) {
  // O_NOFOLLOW: a file swapped for a link since it was checked is refused, not followed.
  // O_NONBLOCK and O_NOCTTY: should it have become a FIFO or a terminal meanwhile, opening
  // neither waits for a writer nor adopts a terminal; fstat below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(readError(path, errno));
  const UniqueFd file(fd);

  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(readError(path, errno));
  const auto type = fileTypeOfMode(status.st_mode);
  if (type != FileAttributes::Type::regular) return std::unexpected(notRegular(path, type));

  std::string content;
  try {
    // One byte beyond the expected size, so that a file of exactly that size ends with one
    // read returning 0 and no regrowth.
    std::size_t capacity = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1;
    std::size_t used = 0;
    bool atEnd = false;
    int failure = 0;
    while (!atEnd && failure == 0) {
      // Grows the string without zero-filling what the reads overwrite anyway.
      content.resize_and_overwrite(capacity, [&](char* buffer, std::size_t size) {
        while (used < size) {
          // The kernel moves at most about 2 GiB per call; ask for 1 GiB at a time.
          const std::size_t chunk = std::min<std::size_t>(size - used, std::size_t{1} << 30);
          const ssize_t got = ::read(file.get(), buffer + used, chunk);
          if (got > 0) {
            used += static_cast<std::size_t>(got);
          } else if (got == 0) {
            atEnd = true;
            break;
          } else if (errno != EINTR) {
            failure = errno;
            break;
          }
        }
        return used;
      });
      if (!atEnd && failure == 0) {
        // The file grew since its size was taken.
        if (capacity > content.max_size() / 2) {
          failure = EFBIG;
        } else {
          capacity *= 2;
        }
      }
    }
    if (failure != 0) return std::unexpected(readError(path, failure));
  } catch (const std::bad_alloc&) {
    return std::unexpected(readError(path, ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(readError(path, EFBIG));
  }
  return content;
}

}  // namespace

std::expected<std::string, FileError> readWholeFile(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::unexpected(readError(path, errno));
  const auto type = fileTypeOfMode(status.st_mode);
  if (type != FileAttributes::Type::regular) return std::unexpected(notRegular(path, type));
  return readRegularFile(path);
}

std::expected<std::string, FileError> readWholeFile(const std::string& path,
                                                    const FileAttributes& known) {
  if (!known.type) return readWholeFile(path);
  if (*known.type != FileAttributes::Type::regular) {
    return std::unexpected(notRegular(path, *known.type));
  }
  return readRegularFile(path);
}

}  // namespace quillantra
