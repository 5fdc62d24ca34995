// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/host/notes_folder.h"
#include "quillantra/script/file_effect.h"

namespace quillantra {

// A file effect that was carried out: the note file it wrote, and whether it was new.
struct QUILLANTRA_EXPORT AppliedFileEffect {
  std::string fileName;             // the note file written
  bool created = false;             // whether the effect made a new note
  FileChangeCompletion completion;  // what the host does now that it is written
  bool operator==(const AppliedFileEffect&) const = default;
};

// Asked with the file name of the note a change effect would replace, before anything is
// written; a reason makes the effect fail with NoteFileError::Refused and write nothing.
using ChangeVeto = std::function<std::optional<std::string>(const std::string& fileName)>;

// Carries out one file effect inside the folder: a create effect writes a new note (never
// replacing a file); a change effect replaces the one existing note that its file name
// names (see NotesFolder::noteNamed), unless `veto` objects. A failed effect wrote nothing.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<AppliedFileEffect, NoteFileError> applyFileEffect(
    const NotesFolder& folder, const FileEffect& effect, std::chrono::system_clock::time_point now,
    const ChangeVeto& veto = {});

}  // namespace quillantra
