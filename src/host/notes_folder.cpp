// SPDX-License-Identifier: MIT
#include "quillantra/host/notes_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <random>

#include "quillantra/files/internal/file_reading.h"
#include "quillantra/files/internal/open_folder.h"
#include "quillantra/host/new_note_file_name.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {
namespace {

// Finds, reads and writes notes through one open directory descriptor, fd_, which all operations
// of a NotesFolder share and which is -1 once the object has been moved from. noteFileNames,
// noteNamed and createNote list the folder afresh on each call, so nothing is cached between them.
// The file name noteNamed gives, extension included, is the form readNote, replaceNote and
// saveNote take. Those last two and createNote end in write, where the Replace value decides what
// a present or absent target means. createNote relies on write reporting EEXIST for a name already
// in use, and then tries a later minute.
struct Entry {
  std::string name;
  mode_t type;  // S_IFMT bits, not following a final link
};

// "Todo" of "Todo.md"; no value for anything that is not a note's name.
std::optional<std::string_view> noteBaseName(std::string_view fileName) {
  if (fileName.empty() || fileName.front() == '.') return std::nullopt;
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = fileName.substr(dot + 1);
  if (extension != "md" && extension != "txt") return std::nullopt;
  return fileName.substr(0, dot);
}

// Why a name cannot stand for a file directly inside the folder; no value when it can.
std::optional<std::string> unsafeNameReason(std::string_view name) {
  if (name.empty()) return "the name is empty";
  // A backslash is refused as well, although Linux allows it within a file name.
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return "the name holds a path separator";
  }
  if (name == "." || name == "..") return "the name is \"" + std::string(name) + "\"";
  // The system calls take the name through c_str(), which ends at the first NUL: "a\0b.md" would
  // pass the other checks and then act on "a".
  if (name.find('\0') != std::string_view::npos) return "the name holds a NUL character";
  return std::nullopt;
}

// The 12 digits of the minute a timestamp identifier stands for, or of a 12-digit one.
std::optional<std::string> identifierMinute(std::string_view name) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < name.size()) {
    if (!isDigit(name[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < name.size() && isDigit(name[i])) ++i;
    // Only a whole run of digits counts, and the first run of 12 or 14 wins. "20240131090507 x.md"
    // gives "202401310905", while an 8-digit date or a 13-digit number is passed over and the
    // search goes on behind it.
    if (i - start == 12 || i - start == 14) return std::string(name.substr(start, 12));
  }
  return std::nullopt;
}

// Uses local time, so when clocks are set back an hour, two different moments give the same 12
// digits. createNote therefore compares the text, not the time.
std::string minuteIdentifier(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

std::string temporaryName(const std::string& fileName) {
  // One generator per thread, so writes on several threads need no lock here.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "." + std::string.
  std::string name = ".";
  // At most 200 bytes of the file name are kept: with two dots and eight random characters that
  // makes 210, below the usual limit of 255. The leading dot keeps a leftover file from counting
  // as a note in noteBaseName.
  name.append(fileName, 0, 200).append(".");
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// One write may take only part of the content: if 4096 of 10000 bytes go out, the loop carries on
// with the other 5904. Empty content succeeds without a call, so a note may be empty.
bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<NotesFolder, NoteFileError> NotesFolder::open(std::string path) {
  // O_DIRECTORY makes anything but a folder fail here with ENOTDIR, rather than later at the first
  // listing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(
        NoteFileError{path, "", NoteFileError::FolderUnreadable{errno}});
  }
  return NotesFolder(std::move(path), fd);
}

NotesFolder& NotesFolder::operator=(NotesFolder&& other) noexcept {
  // Without this check, a move onto itself would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

NotesFolder::~NotesFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string NotesFolder::pathOf(std::string_view fileName) const {
  std::string path = path_;
  // No second slash is added: "/" gives "/a.md", and "/notes" gives "/notes/a.md".
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(fileName);
}

NoteFileError NotesFolder::error(std::string name, NoteFileError::Kind kind) const {
  return NoteFileError{path_, std::move(name), std::move(kind)};
}

namespace {

std::expected<std::vector<Entry>, int> listEntries(int folderFd) {
  // Opening "." anew gives the listing a read position of its own. A duplicate of folderFd would
  // share its position, and a second listing would start where the first one ended.
  const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // A failed fdopendir leaves fd with this function, so it is closed here, after errno is saved
    // from being overwritten. On success the stream owns fd, and closedir closes it.
    const int e = errno;
    ::close(fd);
    return std::unexpected(e);
  }
  std::vector<Entry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry gone between listing and looking is no entry.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back(Entry{name, static_cast<mode_t>(st.st_mode & S_IFMT)});
    errno = 0;
  }
  const int e = errno;
  ::closedir(dir);
  if (e != 0) return std::unexpected(e);
  // readdir gives no useful order. Sorting here puts the results of noteFileNames, and the names
  // listed in SeveralNotes, in byte order.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

std::expected<std::vector<std::string>, NoteFileError> NotesFolder::noteFileNames() const {
  auto entries = listEntries(fd_);
  if (!entries) return std::unexpected(error("", NoteFileError::FolderUnreadable{entries.error()}));
  std::vector<std::string> names;
  for (const Entry& entry : *entries) {
    if (entry.type == S_IFREG && noteBaseName(entry.name)) names.push_back(entry.name);
  }
  return names;
}

std::expected<std::string, NoteFileError> NotesFolder::noteNamed(const Filename& name) const {
  const std::string& wanted = name.string();
  if (auto reason = unsafeNameReason(wanted)) {
    return std::unexpected(error(wanted, NoteFileError::UnsafeName{*reason}));
  }
  auto entries = listEntries(fd_);
  if (!entries) {
    return std::unexpected(error(wanted, NoteFileError::FolderUnreadable{entries.error()}));
  }
  std::vector<const Entry*> matches;
  for (const Entry& entry : *entries) {
    const auto base = noteBaseName(entry.name);
    if (base && textEquals(*base, wanted)) matches.push_back(&entry);
  }
  if (matches.empty()) return std::unexpected(error(wanted, NoteFileError::NoSuchNote{}));
  if (matches.size() > 1) {
    std::vector<std::string> names;
    for (const Entry* match : matches) names.push_back(match->name);
    return std::unexpected(error(wanted, NoteFileError::SeveralNotes{std::move(names)}));
  }
  const Entry& match = *matches.front();
  if (match.type == S_IFLNK) {
    return std::unexpected(error(wanted, NoteFileError::SymbolicLink{match.name}));
  }
  if (match.type != S_IFREG) {
    return std::unexpected(error(wanted, NoteFileError::NotARegularFile{match.name}));
  }
  return match.name;
}

std::expected<std::string, FileError> NotesFolder::readNote(const std::string& fileName,
                                                          std::size_t limit) const {
  // A failure here or in the read reaches the caller as a FileError, not as the NoteFileError the
  // other operations give.
  auto folder = OpenFolder::duplicate(fd_, path_);
  if (!folder) return std::unexpected(std::move(folder).error());
  return readWholeFileIn(*folder, fileName, limit);
}

std::expected<void, NoteFileError> NotesFolder::replaceNote(const std::string& fileName,
                                                               std::string_view content) const {
  // Differs from saveNote only where no entry has this name: this fails with NoSuchNote, saveNote
  // creates the file.
  return write(fileName, content, Replace::existingOnly);
}

std::expected<void, NoteFileError> NotesFolder::saveNote(const std::string& fileName,
                                                            std::string_view content) const {
  return write(fileName, content, Replace::existingOrNew);
}

std::expected<std::string, NoteFileError> NotesFolder::createNote(
    std::string_view content, std::chrono::system_clock::time_point now) const {
  auto entries = listEntries(fd_);
  if (!entries) return std::unexpected(error("", NoteFileError::FolderUnreadable{entries.error()}));
  std::vector<std::string> taken;
  for (const Entry& entry : *entries) {
    // Every entry counts, not just notes: a folder or picture named with an identifier reserves
    // its minute too.
    if (auto minute = identifierMinute(entry.name)) taken.push_back(std::move(*minute));
  }
  // Stepping the time rather than the digits gets the carries right: after 202401312359 comes
  // 202402010000.
  auto time = std::chrono::time_point_cast<std::chrono::minutes>(now);
  // Bounded so that a folder that refuses every name cannot keep this going.
  for (int attempt = 0; attempt < 100000; ++attempt, time += std::chrono::minutes(1)) {
    const std::string id = minuteIdentifier(time);
    if (std::find(taken.begin(), taken.end(), id) != taken.end()) continue;
    const std::string fileName = newNoteFileName(id, content);
    auto written = write(fileName, content, Replace::never);
    if (written) return fileName;
    // Someone else took the name meanwhile: move on to the next identifier.
    const auto* failed = std::get_if<NoteFileError::WriteFailed>(&written.error().kind);
    // EEXIST alone leads to another try. Any other fault, such as a full disk, would meet the next
    // name as well and is returned at once.
    if (failed == nullptr || failed->errorNumber != EEXIST) {
      return std::unexpected(std::move(written).error());
    }
    taken.push_back(id);
  }
  return std::unexpected(
      error("", NoteFileError::WriteFailed{"", "finding a free identifier", EEXIST}));
}

std::expected<void, NoteFileError> NotesFolder::write(const std::string& fileName,
                                                         std::string_view content,
                                                         Replace replace) const {
  // createNote's caller asked for no name, so the error's name stays empty; WriteFailed still
  // carries the file name that was tried.
  const std::string subject = replace == Replace::never ? std::string() : fileName;
  if (auto reason = unsafeNameReason(fileName)) {
    return std::unexpected(error(subject, NoteFileError::UnsafeName{*reason}));
  }
  const auto failed = [&](std::string step, int errorNumber) {
    return std::unexpected(
        error(subject, NoteFileError::WriteFailed{fileName, std::move(step), errorNumber}));
  };

  mode_t mode = 0644;
  struct stat st {};
  // This look gives early, precise errors and the old permissions, but the entry may change
  // afterwards. A link that appears later is still not written through, since a rename replaces
  // the link itself.
  if (::fstatat(fd_, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) {
      return std::unexpected(error(subject, NoteFileError::SymbolicLink{fileName}));
    }
    if (!S_ISREG(st.st_mode)) {
      return std::unexpected(error(subject, NoteFileError::NotARegularFile{fileName}));
    }
    if (replace == Replace::never) return failed("creating the file", EEXIST);
    // Drops the file type and keeps the permission bits: 0100600 becomes 0600.
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return failed("looking at the file", errno);
  } else if (replace == Replace::existingOnly) {
    return std::unexpected(error(subject, NoteFileError::NoSuchNote{}));
  }

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryName(fileName);
    // O_EXCL refuses any existing entry, so the file is certainly new; a clash gets another random
    // name. Mode 0600 keeps the content private to the owner until fchmod sets the final mode.
    fd = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failed("creating a temporary file", errno);

  // For failures once the temporary file exists. The error number comes in as a value because
  // unlinkat may overwrite errno.
  const auto discard = [&](std::string step, int errorNumber) {
    ::unlinkat(fd_, temporary.c_str(), 0);
    return failed(std::move(step), errorNumber);
  };
  if (!writeAll(fd, content)) {
    const int e = errno;
    ::close(fd);
    return discard("writing", e);
  }
  // fchmod is not subject to the umask, as a mode given to openat would be. The sync must come
  // before the rename, or a crash could leave the note's name on a file whose content never
  // reached the disk.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    return discard("flushing", e);
  }
  // Some file systems report a failed write only at close, so this too is checked before the old
  // note is replaced.
  if (::close(fd) != 0) return discard("closing", errno);

  if (replace == Replace::never) {
    if (::renameat2(fd_, temporary.c_str(), fd_, fileName.c_str(), RENAME_NOREPLACE) != 0) {
      // EINVAL comes from a file system without this flag, ENOSYS from a kernel without the call.
      // Everything else ends here, including the EEXIST that createNote waits for.
      if (errno != EINVAL && errno != ENOSYS) return discard("renaming", errno);
      // A file system without no-replace renames: a hard link refuses an existing name too.
      if (::linkat(fd_, temporary.c_str(), fd_, fileName.c_str(), 0) != 0) {
        return discard("renaming", errno);
      }
      ::unlinkat(fd_, temporary.c_str(), 0);
    }
  } else if (::renameat(fd_, temporary.c_str(), fd_, fileName.c_str()) != 0) {
    return discard("renaming", errno);
  }
  if (::fsync(fd_) != 0) return failed("flushing the folder", errno);
  return {};
}

}  // namespace quillantra
