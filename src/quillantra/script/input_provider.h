// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/script/note.h"

namespace quillantra {

// The host's notes and text. Called only while a context is made, on that caller's thread.
// An exception thrown from here fails Environment::context instead of escaping it.
class QUILLANTRA_EXPORT InputProvider {
 public:
  virtual ~InputProvider() = default;
  // The selected notes, or all notes; possibly none.
  [[nodiscard]] virtual std::vector<Note> notes(Manifest::Input::Selection selection) = 0;
  // The selected text, or the whole text of the current note; no value when there is none.
  [[nodiscard]] virtual std::optional<std::string> text(Manifest::Input::Selection selection) = 0;
};

}  // namespace quillantra
