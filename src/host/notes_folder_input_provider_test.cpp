// SPDX-License-Identifier: MIT
#include "quillantra/host/notes_folder_input_provider.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <exception>

#include "support/temporary_folder.h"

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;
using testsupport::TemporaryFolder;

TEST(NotesFolderInputProvider, ReadsRegularNoteFilesDirectlyInTheFolder) {
  TemporaryFolder folder;
  folder.write("b.md", "beta");
  // The explicit length of 6 keeps the NUL and the letters after it; a string made from the bare
  // literal would end at "al" and prove nothing about binary content.
  folder.write("a.txt", std::string("al\0pha", 6));
  // From here on come entries that must not be listed: another extension, a note one level down, a
  // folder named like a note and a link to a real note.
  folder.write("c.json", "{}");
  folder.write("sub/d.md", "nested");
  folder.makeFolder("e.md");
  folder.makeSymbolicLink(folder.pathOf("b.md"), "link.md");
  // The selection runs against file name order, so the two orders can be told apart below: all
  // gives a.txt then b.md, selected gives b.md then a.txt.
  auto provider = NotesFolderInputProvider::load({folder.path(), {"b.md", "a.txt"}, "b.md", "sel"});
  ASSERT_TRUE(provider) << provider.error().describe();
  const std::vector<Note> all{Note{folder.pathOf("a.txt"), "a.txt", std::string("al\0pha", 6)},
                              Note{folder.pathOf("b.md"), "b.md", "beta"}};
  EXPECT_EQ(provider->notes(Selection::all), all);
  EXPECT_EQ(provider->notes(Selection::selected), (std::vector<Note>{all[1], all[0]}))
      << "in the order selected";
  EXPECT_EQ(provider->text(Selection::all), "beta");
  EXPECT_EQ(provider->text(Selection::selected), "sel");
}

TEST(NotesFolderInputProvider, AbsentOptionsGiveNoNotesAndNoText) {
  // Default options leave the folder unset, which is a valid provider with nothing to serve rather
  // than an error.
  auto provider = NotesFolderInputProvider::load({});
  ASSERT_TRUE(provider);
  EXPECT_TRUE(provider->notes(Selection::all).empty());
  EXPECT_TRUE(provider->notes(Selection::selected).empty());
  EXPECT_EQ(provider->text(Selection::all), std::nullopt);
  EXPECT_EQ(provider->text(Selection::selected), std::nullopt);
}

TEST(NotesFolderInputProvider, UnknownNamesAndMissingFoldersAreErrors) {
  TemporaryFolder folder;
  folder.write("a.md", "alpha");
  EXPECT_EQ(
      NotesFolderInputProvider::load({folder.path(), {"missing.md"}, {}, {}}).error().describe(),
      "no note named \"missing.md\" in " + folder.path());
  // A current note is matched by its whole file name, so "a" does not find the existing a.md.
  EXPECT_EQ(NotesFolderInputProvider::load({folder.path(), {}, "a", {}}).error().describe(),
            "no note named \"a\" in " + folder.path());
  EXPECT_EQ(NotesFolderInputProvider::load({folder.pathOf("a.md"), {}, {}, {}}).error().describe(),
            "the notes folder " + folder.pathOf("a.md") + " is not a folder");
  // Without a folder there are no notes, so a selected name cannot match and the load fails
  // instead of dropping the name silently.
  EXPECT_FALSE(NotesFolderInputProvider::load({{}, {"a.md"}, {}, {}}));
}

// Notes are read when asked for, not when the folder is listed, and with the safe reader: a
// note swapped for a link or a FIFO after the listing is refused (never followed, never
// waited on), and a note that is gone fails the read.
TEST(NotesFolderInputProvider, ReadsNotesOnlyWhenAskedAndRefusesSwappedEntries) {
  TemporaryFolder folder;
  // The name has no note extension, so this file is not listed itself and serves only as the
  // target of the link.
  folder.write("secret", "not a note");
  struct Case {
    const char* name;
    void (*swap)(const TemporaryFolder&);
    std::string expected;  // the start of the failure's description
  };
  const Case cases[] = {
      {"link", [](const TemporaryFolder& f) { f.makeSymbolicLink(f.pathOf("secret"), "a.md"); },
       "cannot read file: Too many levels of symbolic links"},
      {"fifo", [](const TemporaryFolder& f) { f.makeFifo("a.md"); },
       "cannot read file: not a regular file (FIFO)"},
      {"gone", [](const TemporaryFolder&) {}, "cannot read file: No such file or directory"},
  };
  // One folder serves all cases: a.md is written afresh before each load and removed at the end.
  // The result of that last removal is ignored because in the "gone" case nothing is left to
  // remove.
  for (const auto& c : cases) {
    folder.write("a.md", "alpha");
    auto provider = NotesFolderInputProvider::load({folder.path(), {"a.md"}, {}, "sel"});
    ASSERT_TRUE(provider) << provider.error().describe();
    // The entry is removed after the load, so the provider still lists a.md while the path already
    // names something else or nothing.
    ASSERT_EQ(::unlink(folder.pathOf("a.md").c_str()), 0);
    c.swap(folder);
    // The selected text comes from the options, so it is served even though the note is
    // unreadable, and it records no failure.
    EXPECT_EQ(provider->text(Selection::selected), "sel") << c.name << ": reads no note";
    EXPECT_FALSE(provider->failure()) << c.name;
    // The single note a.md is both in the folder and selected, so either request has to read it
    // and must fail the same way.
    for (const Selection selection : {Selection::all, Selection::selected}) {
      EXPECT_THROW((void)provider->notes(selection), std::exception) << c.name;
      ASSERT_TRUE(provider->failure()) << c.name;
      EXPECT_EQ(provider->failure()->describe(), folder.pathOf("a.md") + ": " + c.expected)
          << c.name;
    }
    ::unlink(folder.pathOf("a.md").c_str());
  }
}

// The bound covers every byte of note content the provider reads: all notes, the selected ones
// and the current note's text together.
TEST(NotesFolderInputProvider, RefusesNotesBeyondItsBoundInAll) {
  TemporaryFolder folder;
  folder.write("a.md", std::string(600, 'a'));
  folder.write("b.md", std::string(400, 'b'));
  struct Case {
    std::uint64_t bound;
    std::vector<Selection> asked;  // notes() calls, in order
    bool currentText;              // then text(all) of the current note a.md
    bool accepted;
  };
  // All notes are 600 + 400 = 1000 bytes, the selected note is 600 and the current text another
  // 600. Content read again counts again: all, selected and text make 1000 + 600 + 600 = 2200. A
  // total equal to the bound is accepted and one byte more is refused, hence the pairs such as
  // 2200 and 2199.
  const Case cases[] = {
      {1000, {Selection::all}, false, true},
      {999, {Selection::all}, false, false},
      {599, {Selection::selected}, false, false},
      {600, {Selection::selected}, false, true},
      {1599, {Selection::all, Selection::selected}, false, false},
      {1600, {Selection::all, Selection::selected}, false, true},
      {1600, {Selection::all}, true, true},
      {1599, {Selection::all}, true, false},
      {2200, {Selection::all, Selection::selected}, true, true},
      {2199, {Selection::all, Selection::selected}, true, false},
  };
  for (const auto& c : cases) {
    NotesFolderInputProvider::Options options{folder.path(), {"a.md"}, "a.md", {}};
    options.notesBound = c.bound;
    auto provider = NotesFolderInputProvider::load(options);
    // Loading succeeds even with a bound that is too small, because it reads no content; only the
    // requests below can exceed it.
    ASSERT_TRUE(provider) << provider.error().describe();
    bool accepted = true;
    // The first request over the bound throws and ends the sequence. With 1599 and two calls of
    // notes(), the first uses 1000 and the second would reach 1600.
    try {
      for (const Selection selection : c.asked) (void)provider->notes(selection);
      if (c.currentText) {
        EXPECT_EQ(provider->text(Selection::all), std::string(600, 'a'));
      }
    } catch (const std::exception&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted) << c.bound;
    if (!c.accepted) {
      ASSERT_TRUE(provider->failure()) << c.bound;
      EXPECT_EQ(provider->failure()->describe(), "the notes in " + folder.path() +
                                                     " hold more than " + std::to_string(c.bound) +
                                                     " bytes in all");
    }
  }
  // A bound of whole MiB is shown in that unit with the exact count after it: 256 * 1048576 =
  // 268435456. The bounds in the table above are shown in bytes alone.
  EXPECT_EQ(
      (NotesFolderError{"notes", NotesFolderError::TooLarge{std::uint64_t{256} << 20}}).describe(),
      "the notes in notes hold more than 256 MiB (268435456 bytes) in all");
}

// Many notes are read by several threads: still in file name order, the bound still counts
// them all, and of several unreadable notes the first in order is the one reported.
TEST(NotesFolderInputProvider, ManyNotesKeepTheirOrderBoundAndFirstFailure) {
  TemporaryFolder folder;
  constexpr int kCount = 3000;
  // Adding 10000 gives every name five digits, from n10000.md to n12999.md, so byte order equals
  // numeric order. Without it n10.md would sort before n2.md.
  const auto name = [](int i) { return "n" + std::to_string(10000 + i) + ".md"; };
  // The number in the content ties it to its name, so a note put in the wrong place by a thread
  // shows up.
  for (int i = 0; i < kCount; ++i) folder.write(name(i), std::to_string(i) + std::string(5, 'x'));
  auto provider = NotesFolderInputProvider::load({folder.path(), {}, {}, {}});
  ASSERT_TRUE(provider);
  const auto notes = provider->notes(Selection::all);
  ASSERT_EQ(notes.size(), std::size_t{kCount});
  std::uint64_t bytes = 0;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(notes[i], (Note{folder.pathOf(name(i)), name(i), std::to_string(i) + "xxxxx"}));
    bytes += notes[i].content.size();
  }

  NotesFolderInputProvider::Options tight{folder.path(), {}, {}, {}};
  // The contents hold 10890 digits and 3000 * 5 letters, 25890 bytes in all, so this bound of
  // 25889 is short by one byte and fails only if every note is counted.
  tight.notesBound = bytes - 1;
  auto bounded = NotesFolderInputProvider::load(tight);
  EXPECT_THROW((void)bounded->notes(Selection::all), std::exception);
  ASSERT_TRUE(bounded->failure());
  EXPECT_TRUE(std::holds_alternative<NotesFolderError::TooLarge>(bounded->failure()->kind));

  // The first provider listed these names before the swap and still asks for them. The lowest,
  // 701, is swapped last, so the order of the swaps cannot be what picks the reported note.
  for (int i : {2900, 1700, 701}) {
    ASSERT_EQ(::unlink(folder.pathOf(name(i)).c_str()), 0);
    folder.makeFifo(name(i));
  }
  // Which thread meets a FIFO first can differ from run to run, so the read is repeated. Six reads
  // of at most 25890 bytes stay far below the default bound, which therefore cannot be the failure
  // seen.
  for (int round = 0; round < 5; ++round) {
    EXPECT_THROW((void)provider->notes(Selection::all), std::exception);
    ASSERT_TRUE(provider->failure());
    EXPECT_EQ(provider->failure()->describe(),
              folder.pathOf(name(701)) + ": cannot read file: not a regular file (FIFO)");
  }
}

}  // namespace
}  // namespace quillantra
