// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/files/file_error.h"
#include "quillantra/host/note_names.h"
#include "quillantra/script/input_provider.h"

namespace quillantra {

class OpenFolder;

// Why a notes folder cannot serve as a run's input.
struct QUILLANTRA_EXPORT NotesFolderError {
  // The path names no folder.
  struct NotAFolder {};
  // The folder's entries cannot be listed.
  struct Unlistable {
    int errorNumber;  // the system's error number (errno)
  };
  // A note file cannot be read (it may have been replaced by a link or a FIFO since the
  // folder was listed: such a file is refused, never followed or waited on).
  struct Unreadable {
    FileError error;  // why the file could not be read
  };
  // A note named as selected or as the current note is not one of the folder's notes.
  struct NoSuchNote {
    // How the host named the note.
    enum class Role { selected, current };
    Role role;             // named as selected or as the current note
    std::string filename;  // the name given
  };
  // The notes asked for hold more bytes in all than the provider's bound.
  struct TooLarge {
    std::uint64_t bound;  // the provider's bound, in bytes
  };
  // The kinds of fault.
  using Kind = std::variant<NotAFolder, Unlistable, Unreadable, NoSuchNote, TooLarge>;

  // The folder as the host named it; empty when there is no notes folder.
  std::string folder;
  Kind kind;  // what went wrong

  // "the notes folder notes/x is not a folder", "no note named "a.md" in notes/", "the notes
  // in notes/ hold more than 256 MiB (268435456 bytes) in all".
  [[nodiscard]] std::string describe() const;
};

// A host's notes as one folder: each regular .md or .txt file directly in it is a note (in
// file name order), some of them selected by file name, one the current note whose content is
// the text "all", and a selected text.
//
// The folder is opened and listed once, when the provider is made; a note's content is read
// only when a context asks for it, by its name in that open folder with the library's safe
// reader (many notes by as many threads as this process has processors, up to eight, as the
// system calls of opening and reading small files are most of the cost), and handed over
// without a copy. One provider serves one run: its bound counts every byte of note content it
// reads over its life.
class QUILLANTRA_EXPORT NotesFolderInputProvider final : public InputProvider {
 public:
  // The bound of note content a provider reads unless told otherwise: 256 MiB.
  static constexpr std::uint64_t kDefaultNotesBound = std::uint64_t{256} << 20;

  // What the provider serves.
  struct Options {
    std::optional<std::string> notesFolder;  // none: there are no notes
    std::vector<std::string> selected;       // file names, in the order given
    std::optional<std::string> currentNote;  // a file name
    std::optional<std::string> selection;    // the selected text
    std::uint64_t notesBound = kDefaultNotesBound;  // bytes of note content, in all
  };

  // Lists the folder. Fails when it cannot be listed, or when a selected or current note is
  // not one of its notes.
  [[nodiscard]] static std::expected<NotesFolderInputProvider, NotesFolderError> load(
      const Options& options);

  // Read now. A note that cannot be read, or notes over the bound, throw (the context then
  // cannot be made) and leave the reason in failure().
  std::vector<Note> notes(Manifest::Input::Selection selection) override;
  std::optional<std::string> text(Manifest::Input::Selection selection) override;

  // Why the last call of notes() or text() threw; no value while none did.
  [[nodiscard]] const std::optional<NotesFolderError>& failure() const { return failure_; }

 private:
  NotesFolderInputProvider() = default;
  [[noreturn]] void fail(NotesFolderError::Kind kind);
  // One note, counted against the bound in `used`; safe to call from several threads at once.
  [[nodiscard]] std::expected<Note, NotesFolderError::Kind> read(
      std::string_view filename, std::atomic<std::uint64_t>& used) const;

  std::string folderName_;
  std::shared_ptr<const OpenFolder> folder_;  // none when there is no notes folder
  NoteNames filenames_;                       // the notes, in byte order
  std::vector<std::string> selected_;
  std::optional<std::string> currentNote_;
  std::optional<std::string> selection_;
  std::uint64_t bound_ = kDefaultNotesBound;
  std::uint64_t used_ = 0;
  std::optional<NotesFolderError> failure_;
};

}  // namespace quillantra
