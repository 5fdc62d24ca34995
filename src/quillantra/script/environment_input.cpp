// SPDX-License-Identifier: MIT
#include "quillantra/script/environment_input.h"

namespace quillantra {

using Selection = Manifest::Input::Selection;

// Collects the provider's answers by selection first, then wraps them. An exception from the
// provider leaves before anything is built.
EnvironmentInput EnvironmentInput::gather(const Manifest::Input& declaration,
                                          InputProvider& provider) {
  std::optional<std::vector<Note>> selectedNotes;
  std::optional<std::vector<Note>> allNotes;
  for (Selection selection : declaration.notes()) {
    (selection == Selection::selected ? selectedNotes : allNotes) = provider.notes(selection);
  }
  std::optional<std::string> selectedText;
  std::optional<std::string> allText;
  for (Selection selection : declaration.text()) {
    (selection == Selection::selected ? selectedText : allText) = provider.text(selection);
  }
  std::optional<Notes> notes;
  // The declaration decides whether the group exists, not the answers: selected notes asked for
  // and none found give an empty list, with all notes absent.
  if (!declaration.notes().empty()) notes.emplace(std::move(selectedNotes), std::move(allNotes));
  std::optional<Text> text;
  // Likewise, a text asked for that the host lacks gives a present group with an absent field.
  if (!declaration.text().empty()) text.emplace(std::move(selectedText), std::move(allText));
  return EnvironmentInput(std::move(notes), std::move(text));
}

}  // namespace quillantra
