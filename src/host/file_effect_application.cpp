// SPDX-License-Identifier: MIT
#include "quillantra/host/file_effect_application.h"

#include <variant>

namespace quillantra {

std::expected<AppliedFileEffect, NoteFileError> applyFileEffect(
    const NotesFolder& folder, const FileEffect& effect,
    std::chrono::system_clock::time_point now, const ChangeVeto& veto) {
  if (const auto* create = std::get_if<FileMutation::Create>(&effect.mutation.value())) {
    auto fileName = folder.createNote(create->content, now);
    if (!fileName) return std::unexpected(std::move(fileName).error());
    return AppliedFileEffect{std::move(*fileName), true, effect.completion};
  }
  const auto& change = std::get<FileMutation::Change>(effect.mutation.value());
  auto fileName = folder.noteNamed(change.filename);
  if (!fileName) return std::unexpected(std::move(fileName).error());
  if (veto) {
    if (auto reason = veto(*fileName)) {
      return std::unexpected(NoteFileError{folder.path(), change.filename.string(),
                                              NoteFileError::Refused{std::move(*reason)}});
    }
  }
  auto written = folder.replaceNote(*fileName, change.content);
  if (!written) return std::unexpected(std::move(written).error());
  return AppliedFileEffect{std::move(*fileName), false, effect.completion};
}

}  // namespace quillantra
