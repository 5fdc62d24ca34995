// SPDX-License-Identifier: MIT
#include "quillantra/checksum/internal/checksum_file_loading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

#include "quillantra/checksum/internal/sha256.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

using testsupport::TemporaryFolder;

// The fingerprint of one file, computed here from its literal time text and content.
std::string fileValue(std::string_view timeText, std::string_view content) {
  // The time digest comes first, then a comma, then the content digest, as in entryValue. The
  // results are dereferenced unchecked, so both arguments must be valid UTF-8: the text overload
  // fails on anything else.
  return *sha256(*sha256(timeText) + "," + *sha256(content));
}

// The folder value for the given lines (path, file value), already in the expected order.
std::string folderValue(const std::vector<std::pair<std::string, std::string>>& lines) {
  // The lines are joined in the order given, without sorting, so a test's list also states the
  // order it expects from combinedValue.
  std::string text;
  for (const auto& [path, value] : lines) {
    // A finished line holds at least its comma, so the text is empty only before the first one.
    // Line feeds thus stand between lines, with none at the end.
    if (!text.empty()) text += '\n';
    text += path + "," + value;
  }
  return *sha256(text);
}

// Unwraps a fingerprint for comparison. A failure is reported with its description, and the empty
// string returned then matches no 64-digit value.
std::string valueOf(const std::expected<Checksum, ChecksumFailure>& checksum) {
  if (!checksum) {
    // ADD_FAILURE lets the function go on to return a value; the ASSERT macros return void and
    // would not compile here.
    ADD_FAILURE() << describe(checksum.error());
    return {};
  }
  return checksum->value();
}

// Builds the URL the way fingerprintFolderKeeping does for its errors, so that whole errors can be
// compared for equality.
Url entryURL(const TemporaryFolder& folder, std::string_view relative) {
  return folder.folder().url().appendingPathComponent(relative);
}

// A folder with two files whose times are fixed to the nanosecond.
class PluginLikeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("main.js", "a");
    folder.write("manifest.json", "{}");
    // Times are set after the writes, because writing a file updates its modification time.
    folder.setModificationTime("main.js", 1'600'000'000);
    folder.setModificationTime("manifest.json", 1'600'000'000, 500'000'000);
  }
  // Reads the folder afresh on each call, so a test sees the changes it has just made on disk.
  [[nodiscard]] std::string fingerprint() const {
    return valueOf(fingerprintFolder(folder.folder()));
  }

  TemporaryFolder folder;
};

TEST_F(PluginLikeFolder, DigestsOneSortedLinePerFile) {
  const std::string mainJS = fileValue("1600000000.0", "a");
  const std::string manifest = fileValue("1600000000.5", "{}");
  EXPECT_EQ(fingerprint(), folderValue({{"main.js", mainJS}, {"manifest.json", manifest}}));
  // Both sides of the comparison above rest on the same SHA-256 code and line format. The literal
  // pins the result itself, so a change in either shows up even if the helpers change along with
  // it.
  EXPECT_EQ(fingerprint(), "e3a375fa47fbaed173dff0bca3fb123cb0005342275472b826b0cc8f950326b5");

  // The single-file fingerprint is what the folder records for the file.
  EXPECT_EQ(valueOf(fingerprintFile(folder.folder().fileURL(*Filename::from("main"), "js"))),
            mainJS);
  EXPECT_EQ(mainJS, "ced9ce6383bc6b0f7e97c88d1b70a08f814e7b244c5bbfdd894c8229a801e94d");
}

TEST_F(PluginLikeFolder, KeepsTheContentOfRequestedFiles) {
  // No "x.js" exists in the folder. Its slot is still there, without a value, because the contents
  // are sized from the requested paths and filled by their index.
  const auto kept = fingerprintFolderKeeping(folder.folder(), {"manifest.json", "x.js"});
  ASSERT_TRUE(kept.has_value());
  // Keeping content must not alter the digest: the kept bytes are copied from the same pieces that
  // are hashed.
  EXPECT_EQ(kept->checksum.value(), fingerprint());
  EXPECT_EQ(kept->contents,
            (std::vector<std::optional<std::string>>{std::string("{}"), std::nullopt}));
}

TEST_F(PluginLikeFolder, ChangesWithTimeNameAndHiddenFiles) {
  const std::string original = fingerprint();

  // Each step but the last changes one property, then restores it and expects the original value
  // again. That shows the fingerprint depends on nothing else the step touched.
  folder.setModificationTime("main.js", 1'600'000'000, 250'000'000);
  EXPECT_NE(fingerprint(), original);
  folder.setModificationTime("main.js", 1'600'000'000);
  EXPECT_EQ(fingerprint(), original);

  folder.rename("main.js", "main2.js");
  EXPECT_NE(fingerprint(), original);
  folder.rename("main2.js", "main.js");
  EXPECT_EQ(fingerprint(), original);

  folder.write("main.js", "b");
  // Rewriting the file also moved its time. Setting the time back leaves the content as the only
  // difference.
  folder.setModificationTime("main.js", 1'600'000'000);
  EXPECT_NE(fingerprint(), original);
  folder.write("main.js", "a");
  folder.setModificationTime("main.js", 1'600'000'000);
  EXPECT_EQ(fingerprint(), original);

  // Even an empty file adds a line with its path and value. This step comes last because it is not
  // undone.
  folder.write(".hidden", "");
  EXPECT_NE(fingerprint(), original);
}

TEST(FolderFingerprint, DigestsALargeFileAsAWhole) {
  // Larger than one read: the content digest is still the digest of all of it.
  TemporaryFolder folder;
  std::string content(1 << 20, 'x');
  // In content made of one repeated letter, pieces digested in the wrong order would go unnoticed.
  // The single 'y' makes its position count.
  content[12345] = 'y';
  folder.write("big.txt", content);
  folder.setModificationTime("big.txt", 7);
  EXPECT_EQ(valueOf(fingerprintFolder(folder.folder())),
            folderValue({{"big.txt", fileValue("7.0", content)}}));
}

TEST(FolderFingerprint, OfAnEmptyFolderIsTheDigestOfNothing) {
  TemporaryFolder folder;
  // No entries means no lines, so zero bytes are digested. An empty folder is a success, not an
  // error.
  EXPECT_EQ(valueOf(fingerprintFolder(folder.folder())),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FolderFingerprint, SortsNamesByTheirComposedForm) {
  // "é" written decomposed ("e" + U+0301) sorts as U+00E9, after "f", though its bytes start
  // with "e"; the line keeps the name as it is on disk.
  const std::string decomposed = "e\xCC\x81.txt";
  const std::string composed = "\xC3\xA9.txt";
  TemporaryFolder folder;
  folder.write(decomposed, "1");
  folder.write("f.txt", "2");
  folder.write("Z", "3");
  folder.setModificationTime(decomposed, 10);
  folder.setModificationTime("f.txt", 20);
  folder.setModificationTime("Z", 30);
  // The sort keys start with the bytes 5A for "Z", 66 for "f" and C3 for the composed "é". By the
  // bytes on disk, the decomposed name would start with 65 and come before "f.txt".
  EXPECT_EQ(valueOf(fingerprintFolder(folder.folder())),
            folderValue({{"Z", fileValue("30.0", "3")},
                         {"f.txt", fileValue("20.0", "2")},
                         {decomposed, fileValue("10.0", "1")}}));

  // Both spellings side by side have equal sort keys; their bytes decide, so the value does
  // not depend on the order in which the directory lists them.
  folder.write(composed, "4");
  folder.setModificationTime(composed, 40);
  // Both keys are now C3 A9 followed by ".txt". The tie falls to the paths as listed, where 65
  // sorts before C3, so the decomposed name comes first.
  EXPECT_EQ(valueOf(fingerprintFolder(folder.folder())),
            folderValue({{"Z", fileValue("30.0", "3")},
                         {"f.txt", fileValue("20.0", "2")},
                         {decomposed, fileValue("10.0", "1")},
                         {composed, fileValue("40.0", "4")}}));
}

TEST(FolderFingerprint, RefusesSymbolicLinks) {
  // Where the link points must not matter: the refusal rests on the type of the entry itself,
  // whether the target is inside the folder, outside it or absent.
  for (const std::string target : {"file", "sub", "/etc", "missing"}) {
    TemporaryFolder folder;
    folder.write("file", "x");
    folder.write("main.js", "");
    folder.makeSymbolicLink(target, "link");
    // The other entries are readable regular files, so the link is the only one that can fail and
    // the listing order has no effect on the result.
    EXPECT_EQ(fingerprintFolder(folder.folder()),
              std::unexpected(ChecksumFailure(
                  ChecksumError::AttemptedChecksumOnSymbolicLink{entryURL(folder, "link")})))
        << target;
  }
}

TEST(FolderFingerprint, FailsWithTheReadErrorOfAnEntryThatIsNoRegularFile) {
  TemporaryFolder withSubFolder;
  withSubFolder.write("main.js", "");
  withSubFolder.write("sub/inner.txt", "");
  // Fingerprinting stops at the first entry that fails. The inner file is readable, so the error
  // names the sub-folder wherever the listing puts it.
  EXPECT_EQ(fingerprintFolder(withSubFolder.folder()),
            std::unexpected(ChecksumFailure(FileError{FileError::Operation::readFile,
                                                      withSubFolder.pathOf("sub"), EISDIR, ""})));

  TemporaryFolder withFifo;  // must fail, not wait for a writer
  withFifo.write("main.js", "");
  withFifo.makeFifo("pipe");
  EXPECT_EQ(fingerprintFolder(withFifo.folder()),
            std::unexpected(
                ChecksumFailure(FileError{FileError::Operation::readFile, withFifo.pathOf("pipe"),
                                          0, "not a regular file (FIFO)"})));
}

TEST(FolderFingerprint, FailsForAFolderThatCannotBeListed) {
  TemporaryFolder parent;
  const Folder missing = Folder::atPath(parent.pathOf("missing/"));
  // The listing's own FileError is dropped; the caller learns only which folder could not be
  // listed.
  EXPECT_EQ(fingerprintFolder(missing),
            std::unexpected(ChecksumFailure(ChecksumError::CannotEnumerateFolder{missing})));
}

TEST(FolderFingerprint, RefusesAFileOfTheDigestLimitFromItsSize) {
  // A sparse file: refused from its size, without reading 4 GiB.
  TemporaryFolder folder;
  folder.write("huge", "");
  const int fd = ::open(folder.pathOf("huge").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Extends the file to exactly the limit without writing any content. The limit itself is already
  // refused, since the size check uses >=.
  ASSERT_EQ(::ftruncate(fd, ChecksumError::kMaxLength), 0) << std::strerror(errno);
  ::close(fd);
  EXPECT_EQ(fingerprintFolder(folder.folder()),
            std::unexpected(ChecksumFailure(
                ChecksumError::DataTooLarge{ChecksumError::kMaxLength, 4'294'967'295})));
}

// Lists what the test says and reads attributes from the disk unless told otherwise.
class FakeFileManager final : public FileManager {
 public:
  std::vector<std::string> listing;
  // When set, these attributes are returned for every path, even one that does not exist on disk.
  std::optional<FileAttributes> attributesOverride;

  std::expected<std::vector<std::string>, FileError> listRecursively(
      const std::string&) const override {
    // Returns a copy, which matters because fingerprintFolderKeeping moves the paths out of the
    // listing it receives. The member stays intact for a second call.
    return listing;
  }
  std::expected<FileAttributes, FileError> attributes(const std::string& path) const override {
    if (attributesOverride) return *attributesOverride;
    return defaultFileManager().attributes(path);
  }
};

TEST(FolderFingerprint, PassesOnTheErrorOfAFileThatVanished) {
  TemporaryFolder folder;
  folder.write("main.js", "");
  FakeFileManager files;
  files.listing = {"main.js", "gone.txt"};
  // "main.js" exists and passes, so the error comes from "gone.txt", at the step that reads
  // attributes.
  EXPECT_EQ(fingerprintFolder(folder.folder(), files),
            std::unexpected(ChecksumFailure(FileError{FileError::Operation::readAttributes,
                                                      folder.pathOf("gone.txt"), ENOENT, ""})));

  // Gone between reading its attributes and opening it.
  FileAttributes regular;
  regular.type = FileAttributes::Type::regular;
  regular.modificationDate = 1.0;
  files.attributesOverride = regular;
  // The override hides the missing file until it is read, so the operation in the error changes
  // from readAttributes to readFile.
  EXPECT_EQ(fingerprintFolder(folder.folder(), files),
            std::unexpected(ChecksumFailure(
                FileError{FileError::Operation::readFile, folder.pathOf("gone.txt"), ENOENT, ""})));
}

TEST(FileFingerprint, NeedsAModificationDateAndASizeBelowTheLimit) {
  TemporaryFolder folder;
  folder.write("main.js", "x");
  const FileURL file = folder.folder().fileURL(*Filename::from("main"), "js");
  FakeFileManager files;

  FileAttributes undated;
  undated.type = FileAttributes::Type::regular;
  undated.size = 1;
  files.attributesOverride = undated;
  EXPECT_EQ(fingerprintFile(file, files),
            std::unexpected(ChecksumFailure(ChecksumError::CannotReadFileModificationDate{
                file.url(), {{"size", "1"}, {"type", "regular"}}})));
  // The optional now holds a value, so only the isfinite check can refuse it. The error still
  // lists the time, as "nan".
  undated.modificationDate = std::numeric_limits<double>::quiet_NaN();
  files.attributesOverride = undated;
  EXPECT_EQ(fingerprintFile(file, files),
            std::unexpected(ChecksumFailure(ChecksumError::CannotReadFileModificationDate{
                file.url(), {{"modificationDate", "nan"}, {"size", "1"}, {"type", "regular"}}})));

  // Attributes without a type go on to be read; the file is checked when opened.
  FileAttributes untyped;
  untyped.modificationDate = 5.0;
  untyped.size = 1;
  files.attributesOverride = untyped;
  // The time comes from the override and the content from the disk, which is why the expected text
  // is "5.0" whatever the file's real time is.
  EXPECT_EQ(valueOf(fingerprintFile(file, files)), fileValue("5.0", "x"));

  FileAttributes huge = untyped;
  huge.size = 4'294'967'295;
  files.attributesOverride = huge;
  EXPECT_EQ(fingerprintFile(file, files),
            std::unexpected(ChecksumFailure(ChecksumError::DataTooLarge{4'294'967'295})));
  huge.size = 4'294'967'294;  // accepted; the real, small content is then read
  files.attributesOverride = huge;
  // The claimed size serves only the limit check here. The digest covers the one byte actually
  // read, and no memory is reserved because fingerprintFile keeps no content.
  EXPECT_EQ(valueOf(fingerprintFile(file, files)), fileValue("5.0", "x"));
}

TEST(FolderFingerprint, RefusesANameWithoutUtf8Form) {
  // The digested text holds the name, so it has no UTF-8 form either; the error carries it.
  TemporaryFolder folder;
  // The byte FF occurs in no well-formed UTF-8 text. The escape ends before the "n", which is not
  // a hexadecimal digit.
  const std::string name = "bad\xFFname";
  folder.write(name, "");
  folder.setModificationTime(name, 1);
  // The entry itself is fingerprinted without trouble; combinedValue fails afterwards, when it
  // checks the paths. The error carries the joined lines, here just one.
  EXPECT_EQ(fingerprintFolder(folder.folder()),
            std::unexpected(ChecksumFailure(
                ChecksumError::CannotGetUTF8DataFromString{name + "," + fileValue("1.0", "")})));
}

TEST(ModificationTimeText, IsTheShortestPositionalDecimal) {
  struct Case {
    double seconds;
    std::string_view text;
  };
  // Whole numbers get ".0" appended by writeTime, and 1e21 and 1e-7 must not turn into exponents.
  // Near 1.6 billion, neighbouring doubles lie about 0.00000024 apart, so a single nanosecond
  // rounds away.
  const Case cases[] = {
      {1'600'000'000.0, "1600000000.0"},
      {1'600'000'000.5, "1600000000.5"},
      {1'600'000'000.25, "1600000000.25"},
      {1'600'000'000.000000001, "1600000000.0"},  // beyond a double's precision
      {0.0, "0.0"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {1e21, "1000000000000000000000.0"},
      {1e-7, "0.0000001"},
      {1'700'000'000.123456, "1700000000.123456"},
  };
  for (const auto& c : cases) EXPECT_EQ(modificationTimeText(c.seconds), c.text) << c.text;
}

TEST(ChecksumError, DescribesEachKindInOneLine) {
  const Url link = *Url::parse("file:///p/link");
  const Folder folder = *Folder::fromURL(*Url::parse("file:///p/"));
  struct Case {
    ChecksumError error;
    std::string_view text;
  };
  // The first case shows the escaping: the invalid byte appears as \xFF and the quote gets a
  // backslash, so the quoted text stays readable on one line.
  const Case cases[] = {
      {ChecksumError::CannotGetUTF8DataFromString{"a\xFF\""},
       "cannot digest a text that is not valid UTF-8: \"a\\xFF\\\"\""},
      {ChecksumError::DataTooLarge{5'000'000'000},
       "too large to digest: 5000000000 bytes, the limit is below 4294967295"},
      {ChecksumError::CannotEnumerateFolder{folder}, "/p: cannot list the folder"},
      {ChecksumError::AttemptedChecksumOnSymbolicLink{link},
       "/p/link: is a symbolic link, which a plugin folder must not hold"},
      {ChecksumError::CannotReadFileModificationDate{link, {{"size", "1"}, {"type", "regular"}}},
       "/p/link: has no modification date (attributes: size=1, type=regular)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.describe(), c.text);
  // A ChecksumFailure can also hold a FileError. The free describe function covers both kinds, and
  // here the error number becomes the system's own text.
  EXPECT_EQ(
      describe(ChecksumFailure(FileError{FileError::Operation::readFile, "/p/x", EISDIR, ""})),
      "/p/x: cannot read file: Is a directory");
}

}  // namespace
}  // namespace quillantra
