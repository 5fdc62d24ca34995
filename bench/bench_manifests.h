// SPDX-License-Identifier: MIT
#pragma once

// The manifests the script and isolation benchmarks run with: a plugin that inserts text and
// reads the selected text (a trivial run) or all notes.

#include <utility>

#include "quillantra/manifest/manifest.h"

namespace quillantra::bench {

inline Manifest benchManifest(Manifest::Input input) {
  return Manifest("bench", "Bench", "", Version(1, 0, 0), Date{}, Version(1, 0, 0), {},
                  std::move(input),
                  Manifest::Output(std::nullopt, FileChangeCompletion::showFile,
                                   Manifest::Output::Text::insert),
                  {});
}

inline const Manifest& trivialManifest() {
  static const Manifest manifest =
      benchManifest(Manifest::Input({}, {Manifest::Input::Selection::selected}));
  return manifest;
}

inline const Manifest& allNotesManifest() {
  static const Manifest manifest =
      benchManifest(Manifest::Input({Manifest::Input::Selection::all}, {}));
  return manifest;
}

}  // namespace quillantra::bench
