// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/shared_note_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "quillantra/isolation/internal/channel_messages.h"
#include "quillantra/isolation/internal/sealed_memory_file.h"

namespace quillantra {
namespace {

// A file holding `bytes`, as a descriptor the file object takes.
int fileOf(const std::string& bytes) {
  const int fd = memfd_create("notes", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return fd;
}

int fileOf(const EnvironmentInput::Notes& notes) {
  return fileOf(channel::encodeNotes(notes).joined());
}

std::vector<Note> readAll(NoteSource::Reader& reader) {
  std::vector<Note> notes;
  while (const auto note = reader.next()) {
    notes.push_back(
        Note{std::string(note->path), std::string(note->filename), std::string(note->content)});
  }
  return notes;
}

// Each list reads back whole and in order, every time it is read (a context reads it for every
// run), texts longer than the reader's buffer and empty ones included; an absent list has no
// reader.
TEST(SharedNoteFile, ListsReadBackWholeEveryTime) {
  std::vector<Note> all;
  for (int i = 0; i < 300; ++i) {
    all.push_back(Note{"/n/" + std::to_string(i), std::to_string(i) + ".md",
                       std::string(i == 7 ? 200000 : i * 13, static_cast<char>('a' + i % 26))});
  }
  all.push_back(Note{"", "", std::string("nul\0byte", 8)});
  const std::vector<Note> selected = {all[7], all[3]};
  const auto file = SharedNoteFile::open(fileOf(EnvironmentInput::Notes(selected, all)));
  ASSERT_TRUE(file) << file.error().describe();
  for (int run = 0; run < 2; ++run) {
    auto reader = (*file)->all();
    ASSERT_TRUE(reader);
    EXPECT_EQ(readAll(*reader), all) << run;
    EXPECT_FALSE(reader->next()) << "the end stays the end";
    auto chosen = (*file)->selected();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(readAll(*chosen), selected) << run;
  }
  EXPECT_FALSE((*file)->malformed());

  for (const auto& [selectedList, allList] :
       {std::pair{std::optional<std::vector<Note>>{}, std::optional(all)},
        std::pair{std::optional(selected), std::optional<std::vector<Note>>{}}}) {
    const auto one = SharedNoteFile::open(fileOf(EnvironmentInput::Notes(selectedList, allList)));
    ASSERT_TRUE(one) << one.error().describe();
    EXPECT_EQ((*one)->all() != nullptr, allList.has_value());
    EXPECT_EQ((*one)->selected() != nullptr, selectedList.has_value());
    if (auto reader = selectedList ? (*one)->selected() : (*one)->all()) {
      EXPECT_EQ(readAll(*reader), selectedList ? selected : all);
    }
    EXPECT_FALSE((*one)->malformed());
  }
}

// A file whose layout is broken fails to open, or, where only reading finds it, ends the list
// and says the file is malformed; nothing is ever reserved for what a count or length claims.
TEST(SharedNoteFile, BrokenFilesAreRefusedOrSaidMalformed) {
  const std::string good =
      channel::encodeNotes(EnvironmentInput::Notes(std::vector<Note>{{"/p", "a.md", "text"}},
                                                   std::vector<Note>{{"/q", "b.md", "more"}}))
          .joined();
  const auto u64 = [](std::uint64_t value) {
    PayloadWriter out;
    out.u64(value);
    return out.joined();
  };
  struct Refused {
    std::string name, bytes, error;
  };
  const Refused refused[] = {
      {"empty", "", "the shared notes: the file is cut"},
      {"no notes", std::string("\0", 1) + u64(1) + std::string("\0\0", 2),
       "the shared notes: the notes flag is not 1"},
      {"all list past the end", "\1" + u64(1000) + std::string("\1\0", 2),
       "the shared notes: the list of all notes is cut"},
      {"no selected list", "\1" + u64(1) + std::string("\0", 1),
       "the shared notes: the list of selected notes is cut"},
      {"presence flag 2", "\1" + u64(1) + std::string("\2\0", 2),
       "the shared notes: a presence flag of a note list is not 0 or 1"},
      {"absent list with bytes", "\1" + u64(2) + std::string("\0x\0", 3),
       "the shared notes: an absent note list is followed by bytes"},
  };
  for (const Refused& c : refused) {
    const auto file = SharedNoteFile::open(fileOf(c.bytes));
    ASSERT_FALSE(file) << c.name;
    EXPECT_EQ(file.error().message, c.error) << c.name;
  }

  // The list of all notes: flag, size, presence, count 1, then its note.
  const std::string huge =
      "\1" + u64(1 + 8) + "\1" + u64(std::uint64_t{1} << 60) + std::string("\0", 1);
  const std::string longText =
      "\1" + u64(1 + 8 + 8) + "\1" + u64(1) + u64(1) + std::string("\0", 1);
  std::string trailing = good;
  trailing.insert(9 + 1 + 8 + 8 + 2 + 8 + 4 + 8 + 4, "x");  // after the first list's note
  trailing.replace(1, 8, u64(1 + 8 + 8 + 2 + 8 + 4 + 8 + 4 + 1));
  for (const auto& [name, bytes] : {std::pair{"a count the list cannot hold", huge},
                                    std::pair{"a text past the list's end", longText},
                                    std::pair{"bytes after the last note", trailing}}) {
    const auto file = SharedNoteFile::open(fileOf(bytes));
    ASSERT_TRUE(file) << name << ": " << file.error().describe();
    auto reader = (*file)->all();
    ASSERT_TRUE(reader) << name;
    while (reader->next()) {
    }
    EXPECT_TRUE((*file)->malformed()) << name;
  }
}

}  // namespace
}  // namespace quillantra
