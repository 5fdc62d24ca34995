// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "quillantra/base/internal/try.h"
#include "quillantra/checksum/internal/checksum_file_loading.h"
#include "quillantra/checksum/internal/sha256.h"
#include "quillantra/files/file_error.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

namespace {

// Reads a plugin's files into memory and digests them. readPluginFiles lists a folder, opens each
// entry relative to that one open folder, refuses what is not a regular file and sorts the result.
// The digest functions work on such a list alone and touch no disk, so files from a folder and
// from a package can be compared. Ordering by NFC name is what makes contentDigest independent of
// the order in which the files arrive.
PackageError fileSystemError(const std::string& path, const std::string& what, int errorNumber) {
  return PackageError{PackageError::Kind::fileSystem,
                      path + ": cannot " + what + ": " + errorNumberText(errorNumber)};
}

std::string_view kindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return "a sub-folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Closes the descriptor it owns.
struct Descriptor {
  int fd;
  explicit Descriptor(int fd) : fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    // A failed open leaves -1 here, so a Descriptor may hold the result of a call before it is
    // checked.
    if (fd >= 0) ::close(fd);
  }
};

// Reads to the end of the file rather than trusting a size asked for beforehand, so a file that
// grows meanwhile still meets the limit.
std::expected<std::string, PackageError> readOpenFile(int fd, const std::string& path,
                                                      std::uint64_t limit) {
  std::string content;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal that interrupts the read is no failure; the same read is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(fileSystemError(path, "read it", errno));
    }
    if (got == 0) return content;
    // Checked before the append, so content never holds more than limit bytes; a file of exactly
    // limit bytes passes.
    if (content.size() + static_cast<std::size_t>(got) > limit) {
      return std::unexpected(PackageError{PackageError::Kind::tooLarge,
                                          path + ": the plugin's files are larger than 64 MiB"});
    }
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

void appendBigEndian(std::string& out, std::uint64_t value) {
  // Takes the highest byte first, always 8 bytes: 258 becomes 00 00 00 00 00 00 01 02.
  for (int shift = 56; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// The files by name as Unicode text (the NFC forms' scalar values), then by their bytes.
std::vector<const PluginFile*> inNameOrder(const std::vector<PluginFile>& files) {
  std::vector<const PluginFile*> order;
  for (const auto& file : files) order.push_back(&file);
  std::stable_sort(order.begin(), order.end(), [](const PluginFile* a, const PluginFile* b) {
    const int byKey = nfc(a->name).compare(nfc(b->name));
    return byKey != 0 ? byKey < 0 : a->name < b->name;
  });
  return order;
}

}  // namespace

bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos && isValidUtf8(name);
}

std::expected<std::vector<PluginFile>, PackageError> readPluginFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::unexpected(fileSystemError(folder, "list the folder", errno));
  std::vector<std::string> names;
  // readdir gives null both at the end and on failure; only errno tells them apart, so it must be
  // zero beforehand.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Saved at once, as the dup and closedir that follow may overwrite errno.
  const int listError = errno;
  // closedir closes the stream's own descriptor; the duplicate keeps the same folder open for the
  // openat calls, even if its path is renamed meanwhile.
  Descriptor folderFd{::dup(::dirfd(dir))};
  ::closedir(dir);
  if (listError != 0) return std::unexpected(fileSystemError(folder, "list the folder", listError));
  if (folderFd.fd < 0) return std::unexpected(fileSystemError(folder, "open the folder", errno));
  // Counted before a file is opened: 1000 entries pass, 1001 are refused.
  if (names.size() > kMaxPluginFiles) {
    return std::unexpected(
        PackageError{PackageError::Kind::tooLarge, folder + ": more than 1000 files"});
  }

  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  std::vector<PluginFile> files;
  std::uint64_t total = 0;
  for (const auto& name : names) {
    const std::string path = prefix + name;
    if (!isValidUtf8(name)) {
      return std::unexpected(
          PackageError{PackageError::Kind::unsafeEntry, path + ": the name is not valid UTF-8"});
    }
    // Opened without following a link and without waiting on a FIFO; the type is checked on
    // what was opened, so nothing swapped in between is read.
    Descriptor file{::openat(folderFd.fd, name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    struct stat info {};
    if (file.fd < 0) {
      // With O_NOFOLLOW a symbolic link fails with ELOOP. Other special files, such as a socket,
      // can fail to open too, so the entry's type is looked up to name its kind instead of a bare
      // open error.
      if (errno == ELOOP ||
          (::fstatat(folderFd.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISREG(info.st_mode))) {
        const std::string_view kind = errno == ELOOP ? "a symbolic link" : kindOfMode(info.st_mode);
        return std::unexpected(
            PackageError{PackageError::Kind::unsafeEntry, path + ": " + std::string(kind)});
      }
      return std::unexpected(fileSystemError(path, "open it", errno));
    }
    if (::fstat(file.fd, &info) != 0)
      return std::unexpected(fileSystemError(path, "read it", errno));
    // A sub-folder or a FIFO can be opened for reading with these flags, so a successful open does
    // not prove a regular file.
    if (!S_ISREG(info.st_mode)) {
      return std::unexpected(PackageError{PackageError::Kind::unsafeEntry,
                                          path + ": " + std::string(kindOfMode(info.st_mode))});
    }
    // Each file may use only what the earlier ones left: after 60 MiB, the next may hold 4 MiB. As
    // no file exceeds its share, total stays at or below kMaxPluginBytes and the subtraction
    // cannot wrap.
    std::string content = QUILLANTRA_TRY(readOpenFile(file.fd, path, kMaxPluginBytes - total));
    total += content.size();
    files.push_back(PluginFile{name, std::move(content),
                               FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                                        static_cast<std::uint32_t>(info.st_mtim.tv_nsec)}});
  }
  // readdir promises no order, so the list is sorted before it is given out.
  sortPluginFiles(files);
  return files;
}

void sortPluginFiles(std::vector<PluginFile>& files) {
  // The NFC form of each name is computed once here and not in each comparison.
  std::vector<std::pair<std::string, PluginFile>> keyed;
  keyed.reserve(files.size());
  // std::move is only a cast here; the name is read by nfc before the pair's constructor empties
  // the file.
  for (auto& file : files) keyed.emplace_back(nfc(file.name), std::move(file));
  // UTF-8 byte order is scalar-value order.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // "é" written as one code point or as "e" with a combining accent has the same key, C3 A9. The
    // names' own bytes then decide, and the second form (65 CC 81) comes first.
    const int byKey = a.first.compare(b.first);
    return byKey != 0 ? byKey < 0 : a.second.name < b.second.name;
  });
  files.clear();
  for (auto& [key, file] : keyed) files.push_back(std::move(file));
}

std::string contentDigest(const std::vector<PluginFile>& files) {
  // Sorts pointers, so the caller's list may be in any order and is neither changed nor copied.
  const std::vector<const PluginFile*> order = inNameOrder(files);
  Sha256 sha256;
  sha256.begin();
  std::string header;
  for (const PluginFile* file : order) {
    header = nfc(file->name);
    header += '\0';
    // The NUL ends the name and the length tells where the content ends, so bytes cannot shift
    // between a name, its content and the next file without changing the digest.
    appendBigEndian(header, file->content.size());
    sha256.update(header);
    sha256.update(file->content);
  }
  return sha256.finish();
}

std::string fileContentDigest(const std::string& content) {
  // No name or length goes in, so this differs from the contentDigest of a list holding just that
  // file.
  Sha256 sha256;
  sha256.begin();
  sha256.update(content);
  return sha256.finish();
}

std::string fingerprintOf(const std::vector<PluginFile>& files) {
  std::vector<FingerprintEntry> entries;
  entries.reserve(files.size());
  for (const PluginFile& file : files) {
    // The time becomes a double, which near 1.7e9 seconds has steps of about 0.24 microseconds;
    // times closer than that can give the same fingerprint.
    entries.push_back(FingerprintEntry{file.name, file.content, file.modified.secondsSince1970()});
  }
  // Plugin files have UTF-8 names and are far below the size the fingerprint refuses; an
  // empty value, which no fingerprint equals, stands for the failure that cannot happen.
  const auto checksum = fingerprintEntries(entries);
  return checksum ? checksum->value() : std::string();
}

}  // namespace quillantra
