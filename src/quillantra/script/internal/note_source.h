// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace quillantra {

// One note's texts, as views into storage that their reader owns.
struct NoteFields {
  std::string_view path;
  std::string_view filename;
  std::string_view content;
};

// Notes that a context reads afresh for every run, one at a time, instead of holding them:
// a runner's input, shared with it in a file. Each run's script objects are made from the
// notes as they are read, so the notes never stand in memory beside the engine's copies.
class NoteSource {
 public:
  // One list's notes, in order.
  class Reader {
   public:
    virtual ~Reader() = default;
    // The next note, valid until the next call; none at the end of the list, or once the
    // source proved malformed.
    [[nodiscard]] virtual std::optional<NoteFields> next() = 0;
  };

  virtual ~NoteSource() = default;
  // A reader of all notes, or of the selected ones, from the list's start; none when the
  // input has no such list (the script then reads undefined).
  [[nodiscard]] virtual std::unique_ptr<Reader> all() const = 0;
  [[nodiscard]] virtual std::unique_ptr<Reader> selected() const = 0;
  // About how many bytes the notes' texts take, for the choices that depend on an input's
  // size.
  [[nodiscard]] virtual std::uint64_t bytes() const = 0;
};

}  // namespace quillantra
