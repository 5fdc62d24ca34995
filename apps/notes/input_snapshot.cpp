// SPDX-License-Identifier: MIT
#include "input_snapshot.h"

#include <optional>
#include <stdexcept>

#include "quillantra/host/notes_folder.h"

namespace quillantra::notes {

// Serves a run its notes and text from the snapshot, going to disk only for notes without unsaved
// edits. The folder is opened at the first note that needs it and reused for the rest, so a run
// whose notes are all being edited never opens it. A folder or note that cannot be read throws, so
// no partial list comes back.
std::vector<Note> SnapshotInputProvider::notes(Manifest::Input::Selection selection) {
  const auto& names =
      selection == Manifest::Input::Selection::all ? snapshot_.allNotes : snapshot_.selectedNotes;
  std::vector<Note> notes;
  notes.reserve(names.size());
  std::optional<NotesFolder> folder;
  for (const std::string& name : names) {
    const std::string path = snapshot_.notesFolder + "/" + name;
    if (auto edited = snapshot_.editedTexts.find(name); edited != snapshot_.editedTexts.end()) {
      notes.push_back(Note{path, name, edited->second});
      continue;
    }
    if (!folder) {
      auto opened = NotesFolder::open(snapshot_.notesFolder);
      if (!opened) throw std::runtime_error(opened.error().describe());
      folder.emplace(std::move(*opened));
    }
    auto content = folder->readNote(name);
    if (!content) throw std::runtime_error(content.error().describe());
    notes.push_back(Note{path, name, std::move(*content)});
  }
  return notes;
}

// None passes through unchanged when there is no open note or no selection.
std::optional<std::string> SnapshotInputProvider::text(Manifest::Input::Selection selection) {
  return selection == Manifest::Input::Selection::all ? snapshot_.currentText
                                                      : snapshot_.selectedText;
}

}  // namespace quillantra::notes
