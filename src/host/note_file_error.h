// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "quillantra/export.h"

namespace quillantra {

// Why a note could not be found, read or written inside a notes folder. In every case nothing
// was written: a failed write removes its temporary file and leaves the old note in place.
struct QUILLANTRA_EXPORT NoteFileError {
  // The folder itself could not be opened or listed.
  struct FolderUnreadable {
    int errorNumber;  // the system's error number (errno)
    bool operator==(const FolderUnreadable&) const = default;
  };
  // The name given for a note could reach outside the folder ("holds a path separator").
  struct UnsafeName {
    std::string reason;  // why, for people
    bool operator==(const UnsafeName&) const = default;
  };
  // No note file of the folder has this name.
  struct NoSuchNote {
    bool operator==(const NoSuchNote&) const = default;
  };
  // More than one note file has this name (say "Todo.md" and "Todo.txt").
  struct SeveralNotes {
    std::vector<std::string> fileNames;  // the note files that carry the name
    bool operator==(const SeveralNotes&) const = default;
  };
  // The entry with this name is a symbolic link, which is never written through.
  struct SymbolicLink {
    std::string fileName;  // the entry's file name
    bool operator==(const SymbolicLink&) const = default;
  };
  // The entry with this name is not a regular file (a folder, a pipe, a device).
  struct NotARegularFile {
    std::string fileName;  // the entry's file name
    bool operator==(const NotARegularFile&) const = default;
  };
  // The host declined to write this note (say, it is open with unsaved edits).
  struct Refused {
    std::string reason;  // why, for people
    bool operator==(const Refused&) const = default;
  };
  // Writing failed in the named step; the old note, if any, is still in place.
  struct WriteFailed {
    std::string fileName;  // the entry's file name
    std::string step;  // the step that failed, such as "rename"
    int errorNumber;  // the system's error number (errno)
    bool operator==(const WriteFailed&) const = default;
  };
  // The kinds of fault.
  using Kind = std::variant<FolderUnreadable, UnsafeName, NoSuchNote, SeveralNotes, SymbolicLink,
                            NotARegularFile, Refused, WriteFailed>;

  std::string folder;  // the folder's path
  std::string name;    // the note's name as asked for; empty where none was asked for
  Kind kind;           // what went wrong

  // One plain line, e.g. `the note "../x" cannot be written: the name holds a path separator`.
  [[nodiscard]] std::string describe() const;

  bool operator==(const NoteFileError&) const = default;
};

}  // namespace quillantra
