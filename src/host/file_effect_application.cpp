// SPDX-License-Identifier: MIT
#include "quillantra/host/file_effect_application.h"

#include <variant>

#include "quillantra/base/internal/try.h"

namespace quillantra {

// Carries out one effect as a chain of steps in which a failure returns at once and the write
// comes last. A create needs no lookup or veto, while a change must first find its note.
std::expected<AppliedFileEffect, NoteFileError> applyFileEffect(
    const NotesFolder& folder, const FileEffect& effect,
    std::chrono::system_clock::time_point now, const ChangeVeto& veto) {
  if (const auto* create = std::get_if<FileMutation::Create>(&effect.mutation.value())) {
    return AppliedFileEffect{QUILLANTRA_TRY(folder.createNote(create->content, now)), true,
                             effect.completion};
  }
  // std::get throws on any other alternative, so a further kind of mutation needs its own branch
  // before this line.
  const auto& change = std::get<FileMutation::Change>(effect.mutation.value());
  auto fileName = QUILLANTRA_TRY(folder.noteNamed(change.filename));
  if (veto) {
    // Asked about the file name found in the folder, not the name the effect gave.
    if (auto reason = veto(fileName)) {
      return std::unexpected(NoteFileError{folder.path(), change.filename.string(),
                                              NoteFileError::Refused{std::move(*reason)}});
    }
  }
  QUILLANTRA_TRY(folder.replaceNote(fileName, change.content));
  return AppliedFileEffect{std::move(fileName), false, effect.completion};
}

}  // namespace quillantra
