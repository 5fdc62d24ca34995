// SPDX-License-Identifier: MIT
#include "quillantra/files/internal/file_reading.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "support/temporary_folder.h"

namespace quillantra {
namespace {

using testsupport::TemporaryFolder;

TEST(ReadWholeFile, ReadsTheExactBytes) {
  TemporaryFolder folder;
  // The length is given because the constructor would otherwise stop at the NUL after "a". With 5
  // bytes the reader asks for 6, gets 5, and takes the short read at the reported size as the end.
  const std::string content("a\0b\xFF\n", 5);
  folder.write("data.bin", content);
  folder.write("empty", "");
  EXPECT_EQ(readWholeFile(folder.pathOf("data.bin")), content);
  EXPECT_EQ(readWholeFile(folder.pathOf("empty")), "");
}

TEST(ReadWholeFile, ReadsPastTheSizeTheFileSystemReports) {
  // Files under /proc report a size of 0 but have content: the reader must not trust the size.
  const auto status = readWholeFile("/proc/self/status");
  // With a size of 0 the buffer starts at one byte and doubles while content keeps coming. The
  // shortcut for a short read needs a size above 0, so here only a read returning nothing ends the
  // loop.
  ASSERT_TRUE(status.has_value()) << status.error().describe();
  EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TemporaryFolder folder;
  folder.write("target", "x");
  folder.makeFifo("fifo");
  folder.makeFolder("sub");
  folder.makeSymbolicLink("target", "link");
  struct Case {
    std::string name;
    FileError expected;
  };
  // A folder is reported by errno with an empty reason, the other kinds by a reason with errno 0.
  // The link gets a reason because lstat() sees it before any open.
  const Case cases[] = {
      {"fifo",
       {FileError::Operation::readFile, folder.pathOf("fifo"), 0, "not a regular file (FIFO)"}},
      {"sub", {FileError::Operation::readFile, folder.pathOf("sub"), EISDIR, ""}},
      {"link",
       {FileError::Operation::readFile, folder.pathOf("link"), 0,
        "not a regular file (symbolic link)"}},
      {"missing", {FileError::Operation::readFile, folder.pathOf("missing"), ENOENT, ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readWholeFile(folder.pathOf(c.name)), std::unexpected(c.expected)) << c.name;
  }
  // This device never reaches an end of file, so the refusal has to come before any reading.
  EXPECT_EQ(readWholeFile("/dev/zero").error().reason, "not a regular file (character device)");
}

TEST(ReadWholeFile, ChecksTheFileItselfWhenGivenStaleAttributes) {
  // Attributes claiming a regular file for what is now a FIFO or a link (the entry was
  // swapped after it was examined): the open must neither block nor follow the link.
  TemporaryFolder folder;
  folder.write("target", "x");
  folder.makeFifo("fifo");
  folder.makeSymbolicLink("target", "link");
  FileAttributes regular;
  regular.type = FileAttributes::Type::regular;
  // The given type passes refusal(), so the file is opened; O_NONBLOCK lets that return at once,
  // and fstat() then finds the FIFO.
  EXPECT_EQ(readWholeFile(folder.pathOf("fifo"), regular).error().reason,
            "not a regular file (FIFO)");
  // Here open() itself fails through O_NOFOLLOW, so the error carries an errno and no reason text.
  EXPECT_EQ(readWholeFile(folder.pathOf("link"), regular).error().errorNumber, ELOOP);

  // Without a type the entry is examined afresh; with another type it is refused unopened.
  EXPECT_EQ(readWholeFile(folder.pathOf("fifo"), FileAttributes{}).error().reason,
            "not a regular file (FIFO)");
  FileAttributes fifo;
  fifo.type = FileAttributes::Type::fifo;
  // The target is a regular file, yet the given type alone decides: the refusal comes without
  // looking at the file.
  EXPECT_EQ(readWholeFile(folder.pathOf("target"), fifo).error().reason,
            "not a regular file (FIFO)");
  EXPECT_EQ(readWholeFile(folder.pathOf("target"), regular), "x");
}

TEST(ReadWholeFile, RefusesContentBeyondALimit) {
  TemporaryFolder folder;
  folder.write("ten", "0123456789");
  FileAttributes regular;
  regular.type = FileAttributes::Type::regular;
  struct Case {
    std::size_t limit;
    bool accepted;
  };
  // The limit is inclusive: 10 bytes pass a limit of 10. For 9 and 0 the size from fstat() already
  // exceeds the limit, so nothing is read.
  for (const Case c : {Case{10, true}, Case{11, true}, Case{9, false}, Case{0, false}}) {
    const auto content = readWholeFile(folder.pathOf("ten"), regular, c.limit);
    EXPECT_EQ(content.has_value(), c.accepted) << c.limit;
    if (!c.accepted) {
      EXPECT_EQ(content.error().errorNumber, EFBIG) << c.limit;
    }
  }
  // A pseudo-file reports no size: its content is refused once the reads pass the limit.
  EXPECT_EQ(readWholeFile("/proc/self/status", FileAttributes{}, 16).error().errorNumber, EFBIG);
  // Under the limit of 16 above, the buffer grows through 1, 2, 4, 8, 16 and 17 bytes, and filling
  // the 17th proves the content too long. Here the end comes long before 1 MiB.
  EXPECT_TRUE(readWholeFile("/proc/self/status", FileAttributes{}, 1 << 20));
}

// Reading by name in an open folder makes the same refusals as reading by path, names the file
// the same way in its errors, and refuses a name that would leave the folder or name it.
TEST(ReadWholeFileIn, ReadsOneEntryOfTheFolderWithTheReadersRefusals) {
  TemporaryFolder folder;
  const std::string content("a\0b\xFF\n", 5);
  folder.write("data.bin", content);
  folder.write("empty", "");
  folder.write("ten", "0123456789");
  folder.write("sub/inner", "x");
  folder.makeFifo("fifo");
  folder.makeSymbolicLink("data.bin", "link");
  const auto open = OpenFolder::open(folder.path());
  ASSERT_TRUE(open) << open.error().describe();
  EXPECT_EQ(open->pathOf("x.md"), folder.pathOf("x.md"));

  // The largest size_t is usable as a limit because the reader computes limit + 1 only when the
  // limit is below the doubled capacity, so the sum cannot wrap.
  constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  constexpr const char* kIllFormed = "not a name of an entry directly in the folder";
  struct Case {
    std::string name;
    std::size_t limit;
    std::expected<std::string, FileError> expected;
  };
  const auto refused = [&](const std::string& name, int errorNumber, std::string reason) {
    return std::unexpected(
        FileError{FileError::Operation::readFile, folder.pathOf(name), errorNumber, reason});
  };
  // Reading by name does no lstat() first, so the link fails in openat() with ELOOP, unlike by
  // path. "empty" passes a limit of 0, since 0 does not exceed it. "sub/inner" exists and is
  // refused for its slash alone. The last name is 8 characters, a NUL and "x", 10 in all; as a C
  // string it would open data.bin.
  const Case cases[] = {
      {"data.bin", kNoLimit, content},
      {"empty", 0, ""},
      {"ten", 10, "0123456789"},
      {"ten", 9, refused("ten", EFBIG, "")},
      {"fifo", kNoLimit, refused("fifo", 0, "not a regular file (FIFO)")},
      {"sub", kNoLimit, refused("sub", EISDIR, "")},
      {"link", kNoLimit, refused("link", ELOOP, "")},
      {"missing", kNoLimit, refused("missing", ENOENT, "")},
      {"", kNoLimit, refused("", 0, kIllFormed)},
      {".", kNoLimit, refused(".", 0, kIllFormed)},
      {"..", kNoLimit, refused("..", 0, kIllFormed)},
      {"sub/inner", kNoLimit, refused("sub/inner", 0, kIllFormed)},
      {std::string("data.bin\0x", 10), kNoLimit,
       refused(std::string("data.bin\0x", 10), 0, kIllFormed)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readWholeFileIn(*open, c.name, c.limit), c.expected) << c.name << " " << c.limit;
  }
}

// The folder is the one opened: renamed afterwards, its entries still read, under the name it
// was opened by.
TEST(ReadWholeFileIn, ReadsFromTheFolderOpenedEvenWhenItMoves) {
  TemporaryFolder folder;
  folder.write("notes/a.md", "alpha");
  const auto open = OpenFolder::open(folder.pathOf("notes"));
  ASSERT_TRUE(open);
  ASSERT_EQ(std::rename(folder.pathOf("notes").c_str(), folder.pathOf("moved").c_str()), 0);
  // A new folder now stands at the old path. A lookup by path would find this content, while
  // openat() on the descriptor still reaches the renamed folder.
  folder.write("notes/a.md", "impostor");
  EXPECT_EQ(readWholeFileIn(*open, "a.md", 100), "alpha");
  // The error path is built from the name the folder was opened by, even though the folder now
  // lies at "moved".
  EXPECT_EQ(readWholeFileIn(*open, "b.md", 100).error().path, folder.pathOf("notes/b.md"));

  EXPECT_EQ(OpenFolder::open(folder.pathOf("moved/a.md")).error().errorNumber, ENOTDIR);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(OpenFolder::open(folder.pathOf("gone")).error(),
            (FileError{FileError::Operation::listFolder, folder.pathOf("gone"), ENOENT, ""}));
}

TEST(ReadFileInPieces, HandsOverTheWholeContentInOrder) {
  TemporaryFolder folder;
  // 614407 bytes make two full pieces of 262144 and a last one of 90119, so the loop, the running
  // offset and the short final read all take part.
  std::string content(600 * 1024 + 7, '\0');
  // The pattern repeats every 251 bytes, which does not divide the piece size, so swapped or
  // repeated pieces would show in the comparison.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7919 % 251);
  folder.write("large", content);
  std::string joined;
  int pieces = 0;
  const auto total =
      readFileInPieces(folder.pathOf("large"), FileAttributes{}, [&](std::string_view piece) {
        // The view points into a buffer that the next piece overwrites, so the bytes must be
        // copied out during the call.
        joined += piece;
        ++pieces;
        return true;
      });
  EXPECT_EQ(total, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(joined, content);
  EXPECT_GT(pieces, 1);

  // Stopping early: nothing more is read.
  int calls = 0;
  // The first call already returns false. The result counts the piece handed over before the stop,
  // one full buffer, and not the size of the file.
  EXPECT_EQ(readFileInPieces(folder.pathOf("large"), FileAttributes{},
                             [&](std::string_view) { return ++calls < 1; }),
            256 * 1024);
  EXPECT_EQ(calls, 1);

  folder.makeFifo("fifo");
  EXPECT_EQ(readFileInPieces(folder.pathOf("fifo"), FileAttributes{},
                             [](std::string_view) { return true; })
                .error()
                .reason,
            "not a regular file (FIFO)");
}

TEST(FileError, DescribesPathOperationAndCause) {
  EXPECT_EQ((FileError{FileError::Operation::readFile, "main.js", ENOENT, ""}.describe()),
            "main.js: cannot read file: No such file or directory");
  // A reason that is not empty takes the place of the errno text, so errno 0 is never turned into
  // words.
  EXPECT_EQ((FileError{FileError::Operation::listFolder, "/p", 0, "gone"}.describe()),
            "/p: cannot list folder: gone");
  // With an empty path, describe() leaves out the prefix and its colon.
  EXPECT_EQ((FileError{FileError::Operation::readAttributes, "", EACCES, ""}.describe()),
            "cannot read attributes: Permission denied");
}

}  // namespace
}  // namespace quillantra
