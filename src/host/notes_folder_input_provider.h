#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillantra/script/input_provider.h"

namespace quillantra {

// Why a notes folder cannot serve as a run's input.
struct NotesFolderError {
  // The path names no folder.
  struct NotAFolder {};
  // The folder's entries cannot be listed.
  struct Unlistable {};
  // A note file cannot be read.
  struct Unreadable {
    std::string path;
  };
  // A note named as selected or as the current note is not one of the folder's notes.
  struct NoSuchNote {
    enum class Role { selected, current };
    Role role;
    std::string filename;
  };
  using Kind = std::variant<NotAFolder, Unlistable, Unreadable, NoSuchNote>;

  // The folder as the host named it; empty when there is no notes folder.
  std::string folder;
  Kind kind;

  // "the notes folder notes/x is not a folder", "no note named "a.md" in notes/".
  [[nodiscard]] std::string describe() const;
};

// A host's notes as one folder: each regular .md or .txt file directly in it is a note (in
// file name order), some of them selected by file name, one the current note whose content is
// the text "all", and a selected text.
class NotesFolderInputProvider final : public InputProvider {
 public:
  struct Options {
    std::optional<std::string> notesFolder;  // none: there are no notes
    std::vector<std::string> selected;       // file names, in the order given
    std::optional<std::string> currentNote;  // a file name
    std::optional<std::string> selection;
  };

  // Reads the folder. Fails when it cannot be read, or when a selected or current note is not
  // one of its notes.
  [[nodiscard]] static std::expected<NotesFolderInputProvider, NotesFolderError> load(
      const Options& options);

  std::vector<Note> notes(Manifest::Input::Selection selection) override;
  std::optional<std::string> text(Manifest::Input::Selection selection) override;

 private:
  NotesFolderInputProvider() = default;
  std::vector<Note> all_;
  std::vector<Note> selected_;
  std::optional<std::string> currentText_;
  std::optional<std::string> selection_;
};

}  // namespace quillantra
