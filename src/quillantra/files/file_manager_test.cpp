// SPDX-License-Identifier: MIT
#include "quillantra/files/internal/file_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/temporary_folder.h"

namespace quillantra {
namespace {

using ::testing::UnorderedElementsAre;
using testsupport::TemporaryFolder;

// Names are compared without order, because listRecursively() takes folders off the back of a
// pending list and readdir() promises no order either. Folders count as entries of their own
// beside their contents, with paths relative to the root.
TEST(DefaultFileManager, ListsEveryEntryBelowTheFolder) {
  TemporaryFolder folder;
  folder.write("main.js", "");
  folder.write(".hidden", "");
  folder.write("a/b/c.txt", "");
  folder.makeFolder("empty");
  folder.makeFolder("elsewhere");
  folder.write("elsewhere/inside", "");
  // A link to a folder is listed but not followed.
  folder.makeSymbolicLink("elsewhere", "a/link");
  const auto listing = defaultFileManager().listRecursively(folder.path());
  ASSERT_TRUE(listing.has_value()) << listing.error().describe();
  EXPECT_THAT(*listing, UnorderedElementsAre("main.js", ".hidden", "a", "a/b", "a/b/c.txt",
                                             "a/link", "empty", "elsewhere", "elsewhere/inside"));
}

TEST(DefaultFileManager, FailsToListWhatIsNoFolder) {
  TemporaryFolder folder;
  folder.write("file", "");
  // The whole FileError is compared, so the operation, the path and the empty reason must match
  // along with the errno left by opendir().
  EXPECT_EQ(defaultFileManager().listRecursively(folder.pathOf("missing")),
            std::unexpected(
                FileError{FileError::Operation::listFolder, folder.pathOf("missing"), ENOENT, ""}));
  EXPECT_EQ(defaultFileManager().listRecursively(folder.pathOf("file")).error().errorNumber,
            ENOTDIR);
}

TEST(DefaultFileManager, ReadsAttributesWithoutFollowingALink) {
  TemporaryFolder folder;
  folder.write("file", "12345");
  // 250'000'000 ns is a quarter of a second, which a double holds exactly beside 1'600'000'000
  // seconds. The date can therefore be compared for equality below; a fraction such as 0.1 would
  // be rounded.
  folder.setModificationTime("file", 1'600'000'000, 250'000'000);
  folder.makeSymbolicLink("file", "link");
  folder.makeFifo("fifo");

  const auto file = defaultFileManager().attributes(folder.pathOf("file"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->type, FileAttributes::Type::regular);
  EXPECT_EQ(file->modificationDate, 1'600'000'000.25);
  EXPECT_EQ(file->size, 5);
  EXPECT_EQ(file->attributeMap().at("type"), "regular");
  EXPECT_EQ(file->attributeMap().at("size"), "5");
  EXPECT_EQ(file->attributeMap().at("modificationDate"), "1600000000.25");

  EXPECT_EQ(defaultFileManager().attributes(folder.pathOf("link"))->type,
            FileAttributes::Type::symbolicLink);
  // lstat() looks at the entry without opening it, so a FIFO that nobody writes to cannot make
  // this wait.
  EXPECT_EQ(defaultFileManager().attributes(folder.pathOf("fifo"))->type,
            FileAttributes::Type::fifo);
  EXPECT_EQ(defaultFileManager().attributes(folder.pathOf("missing")),
            std::unexpected(FileError{FileError::Operation::readAttributes,
                                      folder.pathOf("missing"), ENOENT, ""}));
}

// Opening an entry says what attributes() says, and hands over an open file only for a regular
// one; a link, a FIFO, a folder and an unreadable file are looked at, never read or followed.
TEST(DefaultFileManager, OpensAnEntryWithTheAttributesOfALookAtIt) {
  TemporaryFolder folder;
  folder.write("file", "12345");
  folder.setModificationTime("file", 1'600'000'000, 250'000'000);
  folder.makeSymbolicLink("file", "link");
  folder.makeFifo("fifo");
  folder.makeFolder("folder");
  folder.write("unreadable", "x");
  // With no permission bits left, open() fails for an ordinary user and openEntry() falls back to
  // lstat(), which needs no read permission on the file itself. Root passes the permission check,
  // hence the geteuid() condition in the table.
  ASSERT_EQ(::chmod(folder.pathOf("unreadable").c_str(), 0), 0);

  const struct {
    const char* name;
    bool opened;
  } cases[] = {{"file", true},
               {"link", false},
               {"fifo", false},
               {"folder", false},
               {"unreadable", ::geteuid() == 0}};
  for (const auto& c : cases) {
    const std::string path = folder.pathOf(c.name);
    const auto entry = defaultFileManager().openEntry(path);
    ASSERT_TRUE(entry.has_value()) << c.name;
    // For the file, the FIFO and the folder, the left side comes from fstat() on the open
    // descriptor and the right side from lstat() on the path; both must give the same attributes.
    EXPECT_EQ(entry->attributes, defaultFileManager().attributes(path)) << c.name;
    EXPECT_EQ(entry->file.has_value(), c.opened) << c.name;
  }
  const auto file = defaultFileManager().openEntry(folder.pathOf("file"));
  EXPECT_EQ(file->file->size(), 5);
  // With nothing at the path, open() fails and so does the lstat() fallback, which is why the
  // error names readAttributes and not readFile.
  EXPECT_EQ(defaultFileManager().openEntry(folder.pathOf("missing")),
            std::unexpected(FileError{FileError::Operation::readAttributes,
                                      folder.pathOf("missing"), ENOENT, ""}));
}

}  // namespace
}  // namespace quillantra
