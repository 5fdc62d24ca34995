// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/files/file_error.h"
#include "quillantra/host/note_file_error.h"
#include "quillantra/pathutils/filename.h"

namespace quillantra {

// The notes folder of a host, and the only way the host writes notes. A note is a regular
// ".md" or ".txt" file directly inside the folder. Every write stays inside the folder: names
// are single path components, symbolic links are never written through, and each note is
// replaced atomically (a temporary file beside it, written, synced, renamed over the old one,
// the folder synced), so a crash at any moment leaves the old or the new note, never a mix.
// Every operation goes through the folder's descriptor, so the folder being renamed or
// replaced meanwhile cannot redirect a write.
class QUILLANTRA_EXPORT NotesFolder {
 public:
  // Opens the folder at `path` (a final symbolic link is followed, once, here).
  [[nodiscard]] static std::expected<NotesFolder, NoteFileError> open(std::string path);

  // Takes over the other's open folder.
  NotesFolder(NotesFolder&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}
  // Closes this folder and takes over the other's.
  NotesFolder& operator=(NotesFolder&& other) noexcept;
  NotesFolder(const NotesFolder&) = delete;
  NotesFolder& operator=(const NotesFolder&) = delete;
  ~NotesFolder();

  // The path it was opened with.
  [[nodiscard]] const std::string& path() const { return path_; }
  // The path of a file of the folder.
  [[nodiscard]] std::string pathOf(std::string_view fileName) const;

  // The file names of the notes, in byte order. Symbolic links and hidden files are left out.
  [[nodiscard]] std::expected<std::vector<std::string>, NoteFileError> noteFileNames() const;

  // The file name of the one note whose name without its extension equals `name` as Unicode
  // text (canonical equivalence). A name that could reach outside the folder is refused before
  // the folder is looked at; a match that is a symbolic link or not a regular file is refused.
  [[nodiscard]] std::expected<std::string, NoteFileError> noteNamed(const Filename& name) const;

  // The content of the note file `fileName`, a single name directly in the folder, looked up
  // through the folder's descriptor. A symbolic link is refused, not followed; only a regular
  // file is read (a pipe is never waited on); content longer than `limit` bytes fails with
  // EFBIG. Errors name the file by pathOf(fileName).
  [[nodiscard]] std::expected<std::string, FileError> readNote(
      const std::string& fileName,
      std::size_t limit = std::numeric_limits<std::size_t>::max()) const;

  // Replaces the content of the existing note file `fileName` (it keeps its permissions).
  [[nodiscard]] std::expected<void, NoteFileError> replaceNote(const std::string& fileName,
                                                                  std::string_view content) const;

  // Writes the note file `fileName`, replacing a regular file of that name or creating it.
  [[nodiscard]] std::expected<void, NoteFileError> saveNote(const std::string& fileName,
                                                               std::string_view content) const;

  // Writes a new note and gives its file name: a fresh 12-digit timestamp identifier (the
  // minute of `now` in local time, moved on while a file of the folder already carries it),
  // then the content's first line made safe, then ".md". Never replaces an existing file, even
  // one that appears while the note is written.
  [[nodiscard]] std::expected<std::string, NoteFileError> createNote(
      std::string_view content, std::chrono::system_clock::time_point now) const;

 private:
  NotesFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  enum class Replace { existingOnly, existingOrNew, never };
  [[nodiscard]] std::expected<void, NoteFileError> write(const std::string& fileName,
                                                            std::string_view content,
                                                            Replace replace) const;
  [[nodiscard]] NoteFileError error(std::string name, NoteFileError::Kind kind) const;

  std::string path_;
  int fd_;
};

}  // namespace quillantra
