// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quillantra/script/input_provider.h"

namespace quillantra::notes {

// What a window offers a run, taken on the user-interface thread when the run starts, so that
// the run's thread never touches a widget.
struct InputSnapshot {
  std::string notesFolder;
  std::vector<std::string> allNotes;       // file names, in list order
  std::vector<std::string> selectedNotes;  // file names, in list order
  // The text of every note open with unsaved edits: a script sees what the user sees.
  std::map<std::string, std::string> editedTexts;
  std::optional<std::string> selectedText;  // none when nothing is selected
  std::optional<std::string> currentText;   // none when no note is open
};

// The app's InputProvider: the snapshot's texts, and its notes read from the notes folder when
// the run asks for them (on the run's thread). A note that cannot be read fails the run.
class SnapshotInputProvider final : public InputProvider {
 public:
  explicit SnapshotInputProvider(InputSnapshot snapshot) : snapshot_(std::move(snapshot)) {}

  std::vector<Note> notes(Manifest::Input::Selection selection) override;
  std::optional<std::string> text(Manifest::Input::Selection selection) override;

 private:
  InputSnapshot snapshot_;
};

}  // namespace quillantra::notes
