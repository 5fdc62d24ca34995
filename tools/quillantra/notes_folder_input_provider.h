#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "quillantra/script/input_provider.h"

namespace quillantra::tool {

// The tool's host data: the notes of one folder (each regular .md or .txt file directly in
// it, in file name order), the notes selected by file name, the current note whose content
// is the text "all", and the selected text. Read once, when loaded.
class NotesFolderInputProvider final : public InputProvider {
 public:
  struct Options {
    std::optional<std::string> notesFolder;  // none: there are no notes
    std::vector<std::string> selected;       // file names, in the order given
    std::optional<std::string> currentNote;  // a file name
    std::optional<std::string> selection;
  };

  // Reads the folder. Fails with a message when it cannot be read, or when a selected or
  // current note is not one of its notes.
  [[nodiscard]] static std::expected<NotesFolderInputProvider, std::string> load(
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

}  // namespace quillantra::tool
