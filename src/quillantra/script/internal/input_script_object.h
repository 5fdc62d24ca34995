// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <vector>

#include "quillantra/script/environment_input.h"
#include "quillantra/script/internal/note_list_builder.h"
#include "quillantra/script/internal/note_source.h"

namespace quillantra {

// The script object `input` of one run: fresh plain data, { notes: { all, selected },
// text: { all, selected } }, with undefined for what the manifest did not ask for. No value
// when any present part could not be built (the engine made no object, or a property could
// not be set): the run then fails rather than hand the script less than the host gave.
// `noteLists` is needed when the input has notes; `compactNotes` asks it to keep ASCII notes at
// one byte per character (see NoteListBuilder::build).
//
// `released` names the input's own note lists when their texts are to be freed as soon as the
// engine holds them (see NoteListBuilder::build): for a context that runs once.
struct ReleasedNotes {
  std::vector<Note>* selected = nullptr;
  std::vector<Note>* all = nullptr;
};
//
// `noteSource`, when given, stands in for the input's notes (which it then has none of): each
// list is read from it afresh.
[[nodiscard]] std::optional<JSObjectRef> inputScriptObject(
    JSContextRef context, const EnvironmentInput& input, const NoteListBuilder* noteLists,
    bool compactNotes, ReleasedNotes released = {}, const NoteSource* noteSource = nullptr);

}  // namespace quillantra
