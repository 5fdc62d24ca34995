// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>

#include "quillantra/script/environment_input.h"
#include "quillantra/script/internal/note_list_builder.h"

namespace quillantra {

// The script object `input` of one run: fresh plain data, { notes: { all, selected },
// text: { all, selected } }, with undefined for what the manifest did not ask for. No value
// when any present part could not be built (the engine made no object, or a property could
// not be set): the run then fails rather than hand the script less than the host gave.
// `noteLists` is needed when the input has notes; `compactNotes` asks it to keep ASCII notes at
// one byte per character (see NoteListBuilder::build).
[[nodiscard]] std::optional<JSObjectRef> inputScriptObject(JSContextRef context,
                                                           const EnvironmentInput& input,
                                                           const NoteListBuilder* noteLists,
                                                           bool compactNotes);

}  // namespace quillantra
