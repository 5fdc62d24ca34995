// SPDX-License-Identifier: MIT
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <vector>

#include "quillantra/script/internal/js_protected_value.h"
#include "quillantra/script/internal/note_source.h"
#include "quillantra/script/note.h"

namespace quillantra {

// Turns a list of notes into a fresh script array of note objects { path, filename, content }.
//
// The notes' texts reach the engine in a few large strings, each holding many notes back to
// back, and every field is a substring of one of them. The engine shares a substring's
// characters with its string, so this makes one engine string per chunk of notes rather than
// three per note: a fraction of the engine calls, allocations and copies.
//
// The objects are made by a small script function that keeps the engine's own substring
// function from the moment the context was made, before any plugin code ran there. Object
// literals make the notes' properties, and the array is filled while it has no prototype, so
// nothing a script later plants on a prototype (a setter, a replaced `substring`) runs or takes
// part while the next run's notes are built.
class NoteListBuilder {
 public:
  // Made in a context in which no script has run yet. No value when the engine refuses to
  // compile the function (it never should).
  [[nodiscard]] static std::optional<NoteListBuilder> make(JSContextRef context);

  // The array, or no value when the engine made no object or string, or the run's time limit
  // stopped the filling. `compact` keeps ASCII notes at one byte per character in the engine,
  // half the memory of UTF-16, at a cost: the engine checks and converts such text itself, at
  // about a third of the speed of the UTF-16 way. Worth it for large inputs.
  //
  // `release`, when given, is `notes` itself: each batch's texts are freed as soon as the engine
  // holds its own copy, so that a large input is never held twice (the notes keep their places,
  // with empty fields).
  [[nodiscard]] std::optional<JSObjectRef> build(JSContextRef context,
                                                 const std::vector<Note>& notes, bool compact,
                                                 std::vector<Note>* release = nullptr) const;
  // The same from notes read one at a time, as the reader gives them; none also when the
  // reader proved its source malformed part-way (its notes are then incomplete).
  [[nodiscard]] std::optional<JSObjectRef> build(JSContextRef context, NoteSource::Reader& notes,
                                                 bool compact) const;

 private:
  explicit NoteListBuilder(JSProtectedValue fill) : fill_(std::move(fill)) {}

  JSProtectedValue fill_;
};

}  // namespace quillantra
