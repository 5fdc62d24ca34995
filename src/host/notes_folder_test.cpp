// SPDX-License-Identifier: MIT
#include "quillantra/host/notes_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillantra/host/file_effect_application.h"
#include "quillantra/host/new_note_file_name.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

namespace fs = std::filesystem;
using testsupport::TemporaryFolder;
using Error = NoteFileError;

// Every entry below `root` with its content ("-> target" for a link, "/" for a folder), so
// that a test can show that nothing at all changed.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  // By default this iterator lists links to folders without entering them, so the walk stays below
  // the root.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    // Links must be tested first: the folder and regular file checks below follow a link and would
    // describe its target instead.
    if (entry.is_symlink()) {
      entries[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[relative] = "/";
    } else if (!entry.is_regular_file()) {
      // A FIFO is only marked, not opened, since opening it for reading would wait for a writer.
      entries[relative] = "(special)";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      entries[relative] = content.str();
    }
  }
  return entries;
}

// A file that cannot be opened yields an empty string, so a comparison with non-empty text also
// shows that the file exists.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::chrono::system_clock::time_point localMinute(int year, int month, int day, int hour,
                                                  int minute) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // A negative value lets mktime work out whether daylight saving time applies at that local date.
  local.tm_isdst = -1;
  // The 17 seconds put the time inside the minute, so a test also shows that seconds do not reach
  // the identifier.
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::seconds(17);
}

// The name must be one that Filename::from accepts, as the result is dereferenced unchecked. Names
// such as "../outside" pass here on purpose, so that the folder is what refuses them.
FileEffect changeEffect(const std::string& name, std::string content) {
  return FileEffect{FileMutation::change(*Filename::from(name), std::move(content)),
                    FileChangeCompletion::notify};
}

// A notes folder inside a parent that also holds a file outside the folder, which a plugin
// must never reach.
class NotesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.write("outside.md", "outside\n");
    root_.write("notes/Todo.md", "# Todo\n");
    root_.write("notes/Caf\xC3\xA9.md", "coffee\n");  // NFC "Café"
    // Two files share the title "Twice" and differ only in extension, which makes that title
    // ambiguous when a note is looked up.
    root_.write("notes/Twice.md", "one\n");
    root_.write("notes/Twice.txt", "two\n");
    root_.write("notes/.hidden.md", "hidden\n");
    root_.write("notes/picture.png", "png\n");
    root_.makeSymbolicLink(root_.pathOf("outside.md"), "notes/Linked.md");
    root_.makeFolder("notes/Folder.md");
    root_.makeFifo("notes/Pipe.txt");
    // The folder is opened once all entries exist; tests that add or move entries later do so
    // behind an already open folder.
    auto folder = NotesFolder::open(root_.pathOf("notes"));
    // A fatal failure here makes GoogleTest skip the test body, so the tests may dereference
    // folder_ without checking it.
    ASSERT_TRUE(folder) << folder.error().describe();
    folder_.emplace(std::move(*folder));
  }

  std::string notesPath() const { return root_.pathOf("notes"); }
  // The name is the one the caller asked for, which may differ from the file found: a lookup of
  // "Linked" carries that name, and "Linked.md" sits in the kind.
  Error error(std::string name, Error::Kind kind) const {
    return Error{notesPath(), std::move(name), std::move(kind)};
  }

  // Members are destroyed in reverse order, so the open folder is released before the temporary
  // folder that holds it.
  TemporaryFolder root_;
  std::optional<NotesFolder> folder_;
};

TEST_F(NotesFolderTest, ListsRegularNoteFilesOnly) {
  auto names = folder_->noteFileNames();
  ASSERT_TRUE(names);
  // ElementsAre fixes both order and completeness: the hidden file, the picture, the link, the
  // folder and the FIFO must all be absent, and Twice.md comes before Twice.txt.
  EXPECT_THAT(*names,
              ::testing::ElementsAre("Caf\xC3\xA9.md", "Todo.md", "Twice.md", "Twice.txt"));
}

TEST_F(NotesFolderTest, FindsTheNoteToChangeOrSaysWhyNot) {
  struct Case {
    std::string name;
    std::expected<std::string, Error::Kind> expected;
  };
  const auto unsafe = [](std::string reason) {
    return std::unexpected(Error::Kind{Error::UnsafeName{std::move(reason)}});
  };
  const Case cases[] = {
      {"Todo", "Todo.md"},
      // Canonically equivalent: "Cafe" with a combining acute accent.
      {"Cafe\xCC\x81", "Caf\xC3\xA9.md"},
      {"todo", std::unexpected(Error::Kind{Error::NoSuchNote{}})},
      {"Todo.md", std::unexpected(Error::Kind{Error::NoSuchNote{}})},
      {".hidden", std::unexpected(Error::Kind{Error::NoSuchNote{}})},
      {"picture", std::unexpected(Error::Kind{Error::NoSuchNote{}})},
      {"../outside", unsafe("the name holds a path separator")},
      {root_.pathOf("outside"), unsafe("the name holds a path separator")},
      {"..\\outside", unsafe("the name holds a path separator")},
      {"..", unsafe("the name is \"..\"")},
      {std::string("Todo\0x", 6), unsafe("the name holds a NUL character")},
      {"Linked", std::unexpected(Error::Kind{Error::SymbolicLink{"Linked.md"}})},
      {"Folder", std::unexpected(Error::Kind{Error::NotARegularFile{"Folder.md"}})},
      {"Pipe", std::unexpected(Error::Kind{Error::NotARegularFile{"Pipe.txt"}})},
      {"Twice",
       std::unexpected(Error::Kind{Error::SeveralNotes{{"Twice.md", "Twice.txt"}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The title goes through Filename unchanged, so the unsafe names in the table really reach
    // noteNamed.
    auto found = folder_->noteNamed(*Filename::from(c.name));
    if (c.expected) {
      ASSERT_TRUE(found) << found.error().describe();
      EXPECT_EQ(*found, *c.expected);
    } else {
      // If a note is found where none should be, its name is printed to show which file was
      // matched.
      ASSERT_FALSE(found) << *found;
      EXPECT_EQ(found.error(), error(c.name, c.expected.error()));
    }
  }
}

TEST_F(NotesFolderTest, ReadsANoteFileOrSaysWhyNot) {
  struct Case {
    std::string fileName;
    std::size_t limit;
    std::expected<std::string, FileError> expected;
  };
  constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
  // Refusals by the system carry an errno and no reason; those decided by the reader itself carry
  // 0 and a text instead.
  const auto failed = [&](const std::string& fileName, int errorNumber, std::string reason = {}) {
    return std::unexpected(FileError{FileError::Operation::readFile,
                                     notesPath() + "/" + fileName, errorNumber,
                                     std::move(reason)});
  };
  const Case cases[] = {
      {"Todo.md", kAny, "# Todo\n"},
      {"Todo.md", 7, "# Todo\n"},
      {"Todo.md", 6, failed("Todo.md", EFBIG)},
      {"Missing.md", kAny, failed("Missing.md", ENOENT)},
      // A link is refused, not followed, even to a note-like file.
      {"Linked.md", kAny, failed("Linked.md", ELOOP)},
      {"Folder.md", kAny, failed("Folder.md", EISDIR)},
      // Never waited on.
      {"Pipe.txt", kAny, failed("Pipe.txt", 0, "not a regular file (FIFO)")},
      {"../outside.md", kAny,
       failed("../outside.md", 0, "not a name of an entry directly in the folder")},
      {"..", kAny, failed("..", 0, "not a name of an entry directly in the folder")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName + " within " + std::to_string(c.limit));
    // Unlike noteNamed, this takes a full file name with its extension.
    const auto read = folder_->readNote(c.fileName, c.limit);
    EXPECT_EQ(read, c.expected) << (read ? *read : read.error().describe());
  }
}

TEST_F(NotesFolderTest, ReadsFromTheFolderItOpenedAfterItsPathNamesAnother) {
  // The rename moves the opened folder away, and the next write makes a new folder at the old
  // path.
  fs::rename(notesPath(), root_.pathOf("moved"));
  root_.write("notes/Todo.md", "planted\n");
  // The old content proves that the read starts from the open folder; resolving the path again
  // would return "planted".
  EXPECT_EQ(folder_->readNote("Todo.md"), "# Todo\n");
}

TEST_F(NotesFolderTest, AChangeEffectThatIsRefusedWritesNothingAnywhere) {
  // The snapshot is taken of the parent, so a write that escaped to outside.md would show as well
  // as one inside the notes folder.
  const auto before = snapshot(root_.path());
  // The names cover the different refusals: a relative and an absolute path, a link, a folder, a
  // missing note, an ambiguous title and the parent folder.
  const std::string names[] = {"../outside", root_.pathOf("outside"), "Linked", "Folder",
                               "Nowhere",    "Twice",                  ".."};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto applied = applyFileEffect(*folder_, changeEffect(name, "overwritten\n"),
                                   std::chrono::system_clock::now());
    ASSERT_FALSE(applied);
    EXPECT_THAT(applied.error().describe(), ::testing::EndsWith("; nothing was written"));
  }
  // One comparison after the loop is enough, because a change made by any of the names would still
  // be visible here.
  EXPECT_EQ(snapshot(root_.path()), before);
}

TEST_F(NotesFolderTest, AChangeEffectReplacesTheNoteAndKeepsItsPermissions) {
  // The mode is set to one a newly made file would not usually have, so a replacement that forgot
  // to carry it over would be noticed.
  ASSERT_EQ(::chmod(root_.pathOf("notes/Todo.md").c_str(), 0600), 0);
  // The expected state is the current one with a single entry edited, so any additional or missing
  // file makes the comparison below fail.
  auto expected = snapshot(notesPath());
  expected["Todo.md"] = "# Todo\n\n- [ ] milk\n";
  auto applied = applyFileEffect(*folder_, changeEffect("Todo", "# Todo\n\n- [ ] milk\n"),
                                 std::chrono::system_clock::now());
  ASSERT_TRUE(applied) << applied.error().describe();
  // The false says that no new note was made; the create effect further down reports true.
  EXPECT_EQ(*applied, (AppliedFileEffect{"Todo.md", false, FileChangeCompletion::notify}));
  // Only the note changed, and no temporary file is left behind.
  EXPECT_EQ(snapshot(notesPath()), expected);
  struct stat st {};
  ASSERT_EQ(::stat(root_.pathOf("notes/Todo.md").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds and keeps the permission, set-id and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(NotesFolderTest, AVetoedChangeKeepsTheNote) {
  auto applied = applyFileEffect(
      *folder_, changeEffect("Todo", "lost\n"), std::chrono::system_clock::now(),
      [](const std::string& fileName) -> std::optional<std::string> {
        return fileName + " has unsaved edits";
      });
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error(), error("Todo", Error::Refused{"Todo.md has unsaved edits"}));
  EXPECT_EQ(applied.error().describe(),
            "the note \"Todo\" cannot be changed: Todo.md has unsaved edits; nothing was written");
  EXPECT_EQ(contentOf(root_.pathOf("notes/Todo.md")), "# Todo\n");
}

TEST_F(NotesFolderTest, ACreateEffectTakesAFreshIdentifierAndNeverOverwrites) {
  // One minute before midnight makes the search for a free identifier cross into the next day.
  const auto now = localMinute(2026, 12, 21, 23, 59);
  // The minute of `now` is taken by another note; the next one by a file with the very name
  // the new note would get.
  root_.write("notes/202612212359 Other.md", "other\n");
  root_.write("notes/202612220000 Index.md", "existing\n");
  // The title comes from the first line without its heading mark, so the name would end in
  // "Index.md".
  const auto effect = FileEffect{FileMutation::create("# Index\n\n- [[x]]\n"),
                                 FileChangeCompletion::showFileInNewTab};
  auto applied = applyFileEffect(*folder_, effect, now);
  ASSERT_TRUE(applied) << applied.error().describe();
  // The identifier moves on a minute at a time: 202612212359 is taken, 202612220000 is taken, and
  // 202612220001 is free.
  EXPECT_EQ(*applied, (AppliedFileEffect{"202612220001 Index.md", true,
                                         FileChangeCompletion::showFileInNewTab}));
  EXPECT_EQ(contentOf(root_.pathOf("notes/202612220001 Index.md")), "# Index\n\n- [[x]]\n");
  // Both notes that held the earlier identifiers must keep their content, since the new note may
  // only be added beside them.
  EXPECT_EQ(contentOf(root_.pathOf("notes/202612220000 Index.md")), "existing\n");
  EXPECT_EQ(contentOf(root_.pathOf("notes/202612212359 Other.md")), "other\n");
}

TEST_F(NotesFolderTest, SavingReplacesOrCreatesButNeverWritesThroughALink) {
  // Saving takes a full file name and replaces the note if it is there; the next call uses the
  // same method to create one that is not.
  ASSERT_TRUE(folder_->saveNote("Todo.md", "saved\n"));
  ASSERT_TRUE(folder_->saveNote("New.md", "new\n"));
  EXPECT_EQ(contentOf(root_.pathOf("notes/Todo.md")), "saved\n");
  EXPECT_EQ(contentOf(root_.pathOf("notes/New.md")), "new\n");
  auto linked = folder_->saveNote("Linked.md", "through the link\n");
  ASSERT_FALSE(linked);
  // The link is refused by itself, whatever it points to, and the check after this one shows that
  // its target kept its content.
  EXPECT_EQ(linked.error(), error("Linked.md", Error::SymbolicLink{"Linked.md"}));
  EXPECT_EQ(contentOf(root_.pathOf("outside.md")), "outside\n");
  EXPECT_FALSE(folder_->saveNote("../escape.md", "x"));
  // The failed save must also leave nothing in the parent folder, where "../escape.md" would have
  // landed.
  EXPECT_FALSE(fs::exists(root_.pathOf("escape.md")));
}

TEST(NewNoteFileName, MakesTheFirstLineSafe) {
  struct Case {
    std::string content;
    std::string expected;
  };
  // Only the first line counts. Heading marks go, separators and control characters turn into
  // spaces, runs of spaces shrink to one, and dots at either end are dropped, so
  // "../../etc/passwd" becomes "etc passwd". With no title left, the name is the identifier alone
  // without a trailing space. An invalid byte becomes U+FFFD, and the title is cut at 60
  // characters, not bytes.
  const Case cases[] = {
      {"# Index\n\nbody", "202101011200 Index.md"},
      {"## Shopping   list \r\nmilk", "202101011200 Shopping list.md"},
      {"../../etc/passwd\n", "202101011200 etc passwd.md"},
      {"a/b\\c:d*e?f\"g<h>i|j\tk\x01l", "202101011200 a b c d e f g h i j k l.md"},
      {"Ends with dots...", "202101011200 Ends with dots.md"},
      {"", "202101011200.md"},
      {"\n# Second line is ignored", "202101011200.md"},
      {"   ###   ", "202101011200.md"},
      {"bad \xFF byte", "202101011200 bad \xEF\xBF\xBD byte.md"},
      {std::string(100, 'x'), "202101011200 " + std::string(60, 'x') + ".md"},
      // 59 letters, a space at the cut, then more: the trailing space goes.
      {std::string(59, 'y') + " zzz", "202101011200 " + std::string(59, 'y') + ".md"},
      // Characters outside the BMP are not split.
      {std::string(59, 'w') + "\xF0\x9F\x98\x80tail",
       "202101011200 " + std::string(59, 'w') + "\xF0\x9F\x98\x80.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(newNoteFileName("202101011200", c.content), c.expected);
  }
}

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Names of long first lines fit the file system's 255 bytes and end on a whole grapheme
// cluster: a family emoji, a flag or an accented letter is never split.
TEST(NewNoteFileName, IsCutAtAGraphemeBoundaryWithin255Bytes) {
  // Each of these emoji takes 4 bytes but counts as one character, so the byte limit is reached
  // before the character limit.
  const std::string grin = "\xF0\x9F\x98\x80";
  // Woman, woman, girl, boy joined by zero-width joiners: 7 characters, 25 bytes.
  const std::string family =
      "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
      "\xF0\x9F\x91\xA6";
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators
  const std::string accented = "e\xCC\x81";                        // e and a combining acute
  struct Case {
    std::string content;
    std::string title;
  };
  // The identifier, the space and ".md" take 12 + 1 + 3 = 16 bytes, leaving 239 for the title. 59
  // emoji need 236, and 29 flags need 232 where 30 would need 240. Eight families are 56
  // characters and a ninth would end at 63, past 60. An accented e is two characters: after 59
  // letters it would end at 61 and goes entirely, after 58 it ends at exactly 60 and stays.
  const Case cases[] = {
      // 60 emoji would make 256 bytes.
      {repeated(grin, 60), repeated(grin, 59)},
      // The 60-character cut would fall inside the ninth family.
      {repeated(family, 20), repeated(family, 8)},
      // 30 flags are 60 characters but 240 bytes; a flag is not halved.
      {repeated(flag, 30), repeated(flag, 29)},
      {std::string(59, 'a') + accented, std::string(59, 'a')},
      {std::string(58, 'a') + accented, std::string(58, 'a') + accented},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string name = newNoteFileName("202101011200", c.content);
    EXPECT_EQ(name, "202101011200 " + c.title + ".md");
    // The limit is checked on its own as well, in bytes, since size() does not count characters.
    EXPECT_LE(name.size(), 255u);
  }
  // One line of a million characters costs no more than its first few.
  EXPECT_EQ(newNoteFileName("202101011200", std::string(1 << 20, 'z')),
            "202101011200 " + std::string(60, 'z') + ".md");
}

// Bidirectional controls go; the joiners and variation selectors that emoji need stay.
TEST(NewNoteFileName, DropsBidirectionalControls) {
  struct Case {
    std::string content;
    std::string expected;
  };
  // The control at the start is removed before the heading mark is looked for, so "# Title" behind
  // it still becomes "Title". Some literals are split before "b" or "c" because a hex escape takes
  // in every hex digit that follows it, and those letters are hex digits.
  const Case cases[] = {
      {"\xE2\x80\xAEgnp.exe", "202101011200 gnp.exe.md"},
      {"a\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C" "b\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD"
       "c\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "202101011200 abc.md"},
      {"\xE2\x80\xAE # Title", "202101011200 Title.md"},
      {"\xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB a\xE2\x80\x8C" "b",
       "202101011200 \xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB a\xE2\x80\x8C"
       "b.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(newNoteFileName("202101011200", c.content), c.expected);
  }
}

TEST_F(NotesFolderTest, ANoteOfSixtyEmojiIsCreated) {
  std::string emoji;
  for (int i = 0; i < 60; ++i) emoji += "\xF0\x9F\x98\x80";
  // This goes through the real file system, so the shortened name must be acceptable there and not
  // just have the right length.
  auto created = folder_->createNote(emoji + "\nbody\n", std::chrono::system_clock::now());
  ASSERT_TRUE(created) << created.error().describe();
  EXPECT_LE(created->size(), 255u);
  // Only the file name is shortened; the note itself keeps all sixty emoji in its first line.
  EXPECT_EQ(contentOf(root_.pathOf("notes/" + *created)), emoji + "\nbody\n");
}

// A writer killed at any moment of a save leaves the old or the new note, never a mix and
// never an empty file.
TEST(NotesFolderCrash, AKilledSaveLeavesTheOldOrTheNewNote) {
  TemporaryFolder root;
  // At 4 MiB a save lasts long enough for the kill to land inside it, and a single repeated letter
  // in each text makes any mixture of the two differ from both.
  const std::string a(4 << 20, 'a');
  const std::string b(4 << 20, 'b');
  root.write("Note.md", a);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child opens the folder for itself and then saves the two texts in turn until it is
      // killed; it has no normal way out of the loop.
      auto folder = NotesFolder::open(root.path());
      for (int i = 0;; ++i) {
        // _exit ends the child without running destructors or exit handlers it inherited from the
        // test process. Its status of 3 marks a failed open or save.
        if (!folder || !folder->saveNote("Note.md", i % 2 == 0 ? b : a)) ::_exit(3);
      }
    }
    // The delay grows from 5 ms in the first round to 5 + 7 * 11 = 82 ms in the last, so the kills
    // hit different moments of the writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // This holds only if the signal ended the child; an exit with 3 fails here, so a writer that
    // never saved cannot pass as a crash.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed before it was killed";
    const std::string content = contentOf(root.pathOf("Note.md"));
    // The texts are compared inside a plain condition, so a failure prints the round and the size
    // instead of megabytes of letters. Either text is right, as the kill may come before or after
    // a replacement.
    ASSERT_TRUE(content == a || content == b) << "round " << round << ": a mix of "
                                              << content.size() << " bytes";
  }
}

}  // namespace
}  // namespace quillantra
