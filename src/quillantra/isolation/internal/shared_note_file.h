// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>

#include "quillantra/isolation/internal/channel_error.h"
#include "quillantra/script/internal/note_source.h"

namespace quillantra {

// The notes a host shared with its runner in a sealed memory file (channel::encodeNotes' form),
// read from the file afresh for every run, a note at a time, through a small buffer: the runner
// never holds them beside its engine's copies, nor maps the file. Owns the descriptor.
//
// Opening checks the file's layout as far as it goes without reading the notes; a reader that
// then meets a count or a length the file cannot hold, or bytes past the end of its list, ends
// its list there and marks the file malformed.
class SharedNoteFile final : public NoteSource {
 public:
  [[nodiscard]] static std::expected<std::shared_ptr<SharedNoteFile>, ChannelError> open(int fd);
  SharedNoteFile(const SharedNoteFile&) = delete;
  SharedNoteFile& operator=(const SharedNoteFile&) = delete;
  ~SharedNoteFile() override;

  [[nodiscard]] std::unique_ptr<Reader> all() const override;
  [[nodiscard]] std::unique_ptr<Reader> selected() const override;
  [[nodiscard]] std::uint64_t bytes() const override { return size_; }
  // Whether a reader found the file malformed.
  [[nodiscard]] bool malformed() const { return malformed_.load(); }

  // One list's place in the file: its presence byte, then (when present) its count and notes.
  struct List {
    bool present = false;
    std::uint64_t begin = 0;  // just past the presence byte
    std::uint64_t end = 0;
  };

 private:
  SharedNoteFile(int fd, std::uint64_t size, List all, List selected)
      : fd_(fd), size_(size), all_(all), selected_(selected) {}
  [[nodiscard]] std::unique_ptr<Reader> readerOf(const List& list) const;

  int fd_;
  std::uint64_t size_;
  List all_;
  List selected_;
  mutable std::atomic<bool> malformed_{false};
};

}  // namespace quillantra
