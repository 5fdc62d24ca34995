// SPDX-License-Identifier: MIT
#include "quillantra/pathutils/path.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillantra {
namespace {

// Dereferences without a check, so pass only text that Url::parse accepts. Tests of refused text
// call Url::parse themselves.
Url url(std::string_view text) { return *Url::parse(text); }

TEST(ContentfulString, RefusesOnlyTheEmptyString) {
  EXPECT_FALSE(ContentfulString::from("").has_value());
  EXPECT_EQ(ContentfulString::from(" ")->value(), " ");
  EXPECT_FALSE(contentful(std::optional<std::string>{}).has_value());
  EXPECT_FALSE(contentful(std::optional<std::string>{""}).has_value());
  const auto list = contentful(std::optional<std::vector<std::string>>{{"a", "", "b"}});
  // Stops the test here on a wrong size, since the indexing below would otherwise run past the
  // end.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].value(), "a");
  EXPECT_EQ(list[1].value(), "b");
  EXPECT_TRUE(contentful(std::optional<std::vector<std::string>>{}).empty());
}

TEST(ContentfulString, JoinsInOperandOrder) {
  const auto x = *ContentfulString::from("x");
  const auto y = *ContentfulString::from("y");
  // An absent right side must return the left side unchanged, and the next line checks that a
  // present one is joined after it.
  EXPECT_EQ((x + std::optional<ContentfulString>{}).value(), "x");
  EXPECT_EQ((x + std::optional<ContentfulString>{y}).value(), "xy");
  EXPECT_EQ(("a" + x).value(), "ax");
  EXPECT_EQ((x + "b").value(), "xb");
  EXPECT_EQ((x + y).value(), "xy");
  EXPECT_EQ(x.prepending("").value(), "x");
  EXPECT_TRUE(x.contains("x"));
  EXPECT_FALSE(x.contains(""));
  EXPECT_FALSE(x.contains("X"));
  // The bytes are UTF-8 for "ÉTÉ" and "été", so lowercasing that handled ASCII alone would fail
  // here.
  EXPECT_EQ(ContentfulString::from("\xC3\x89T\xC3\x89")->lowercased(), "\xC3\xA9t\xC3\xA9");
}

TEST(ContentfulString, ComparesAsUnicodeText) {
  // The same é written two ways: one code point, U+00E9, and below it the letter e followed by the
  // combining accent U+0301.
  const auto composed = *ContentfulString::from("\xC3\xA9");
  const auto decomposed = *ContentfulString::from("e\xCC\x81");
  EXPECT_EQ(composed, decomposed);
  // Equal values must have equal hashes, or an unordered container could hold both spellings.
  EXPECT_EQ(std::hash<ContentfulString>{}(composed), std::hash<ContentfulString>{}(decomposed));
  // The order follows code values, not a dictionary: "B" is 0x42 and "a" is 0x61.
  EXPECT_LT(*ContentfulString::from("B"), *ContentfulString::from("a"));
  EXPECT_EQ(composed.description(), "\xC3\xA9");
}

TEST(Url, ParsesFileUrlsAndKeepsOthersOpaque) {
  EXPECT_TRUE(url("file:///tmp/x/").isFileURL());
  EXPECT_TRUE(url("file:///tmp/x/").hasDirectoryPath());
  // path() drops the trailing slash, so whether a URL names a directory must be asked of
  // hasDirectoryPath().
  EXPECT_EQ(url("file:///tmp/x/").path(), "/tmp/x");
  // The host "localhost" counts as this machine and %20 is decoded in the path, while
  // absoluteString() below keeps the escape. Another host is refused further down.
  EXPECT_EQ(url("file://localhost/tmp/a%20b.md").path(), "/tmp/a b.md");
  EXPECT_EQ(url("file:///tmp/a%20b.md").absoluteString(), "file:///tmp/a%20b.md");
  EXPECT_FALSE(url("https://example.com/x/").isFileURL());
  EXPECT_FALSE(Url::parse("no scheme").has_value());
  EXPECT_FALSE(Url::parse("file://otherhost/x").has_value());
  EXPECT_EQ(Url::fileURL("/tmp/x/y").absoluteString(), "file:///tmp/x/y");
}

TEST(Filename, FromUrlDropsTheExtensionAndComposes) {
  struct Case {
    std::string url;
    std::optional<std::string> expected;
  };
  // The rows cover a double extension, a leading dot that starts a name and not an extension, a
  // directory URL, a decomposed accent that must come out composed, and the root, which has no
  // name.
  const Case cases[] = {
      {"file:///tmp/notes.md", "notes"},
      {"file:///tmp/archive.tar.gz", "archive.tar"},
      {"file:///tmp/.profile", ".profile"},
      {"file:///tmp/x/", "x"},
      {"file:///tmp/cafe%CC%81.md", "caf\xC3\xA9"},
      {"file:///", std::nullopt},
  };
  for (const auto& c : cases) {
    auto f = Filename::fromURL(url(c.url));
    if (c.expected) {
      // Must be fatal, because the next line dereferences the optional.
      ASSERT_TRUE(f.has_value()) << c.url;
      EXPECT_EQ(f->string(), *c.expected) << c.url;
    } else {
      EXPECT_FALSE(f.has_value()) << c.url;
    }
  }
  // The helper passes the root's "/" through; turning it into no value is left to
  // Filename::fromURL.
  EXPECT_EQ(filenamePathComponent(url("file:///")), "/");
}

TEST(Filename, DecodingRefusesOnlyTheEmptyName) {
  EXPECT_EQ(Filename::decode("").error(), Filename::DecodingError::emptyFilename);
  // A decoded name is not checked for separators, so "/" is accepted here though fromURL refuses
  // the root.
  EXPECT_EQ(Filename::decode("/")->string(), "/");
  EXPECT_EQ(Filename::from("notes")->description(), "Filename(notes)");
  EXPECT_EQ((*Filename::from("a") + "b").string(), "ab");
}

TEST(Basename, ReadsNameAndExtensionFromUrl) {
  const auto b = *Basename::fromURL(url("file:///tmp/notes.md"));
  EXPECT_EQ(b.filename().string(), "notes");
  EXPECT_EQ(b.pathExtension(), "md");
  EXPECT_EQ(b.string(), "notes.md");
  EXPECT_EQ(Basename::fromURL(url("file:///tmp/README"))->string(), "README");
  EXPECT_EQ(Basename(*Filename::from("main"), "js").description(), "Basename(main.js)");
  // The lookup uses a separately built value, so it succeeds only if the hash and == agree on name
  // and extension.
  std::unordered_set<Basename> set{Basename(*Filename::from("main"), "js")};
  EXPECT_EQ(set.count(Basename(*Filename::from("main"), "js")), 1u);
}

TEST(Folder, NeedsAFileUrlWithDirectoryPath) {
  EXPECT_TRUE(Folder::fromURL(url("file:///tmp/x/")).has_value());
  // The same location without the trailing slash is refused, as a Folder's URL must have a
  // directory path.
  EXPECT_FALSE(Folder::fromURL(url("file:///tmp/x")).has_value());
  EXPECT_FALSE(Folder::fromURL(url("https://example.com/x/")).has_value());
  const auto folder = *Folder::fromURL(url("file:///tmp/x/"));
  EXPECT_EQ(folder.description(), "Folder(path=\"/tmp/x\")");
  EXPECT_EQ(folder, *Folder::fromURL(url("file:///tmp/x/")));
  // Folders compare by URL text and links are not resolved, so these two differ even on macOS,
  // where /tmp is a link to /private/tmp.
  EXPECT_FALSE(folder == *Folder::fromURL(url("file:///private/tmp/x/")));
  EXPECT_EQ(Folder::atPath("/tmp/x"), folder);
}

TEST(FileURL, SplitsAUrlIntoFolderAndBasename) {
  const auto f = *FileURL::from(url("file:///tmp/x/notes.md"));
  EXPECT_EQ(f.folder(), *Folder::fromURL(url("file:///tmp/x/")));
  EXPECT_EQ(f.basename().string(), "notes.md");
  // Splitting and rejoining must give back the URL that was read.
  EXPECT_EQ(f.url(), url("file:///tmp/x/notes.md"));
  EXPECT_FALSE(FileURL::from(url("file:///tmp/x/")).has_value());
  EXPECT_FALSE(FileURL::from(url("https://example.com/a.md")).has_value());
}

TEST(FileURL, JoinsNamesToFolders) {
  const auto folder = *Folder::fromURL(url("file:///tmp/x/"));
  EXPECT_EQ((folder + *Filename::from("a")).path(), "/tmp/x/a");
  EXPECT_EQ((folder + Basename(*Filename::from("a"), "js")).path(), "/tmp/x/a.js");
  // An empty extension must add no trailing dot.
  EXPECT_EQ(Basename(*Filename::from("a"), "").url(folder), url("file:///tmp/x/a"));
  // Names are given as plain text and escaped when the URL is built, so callers must not escape
  // them first.
  EXPECT_EQ((folder + *Filename::from("a b")).url().absoluteString(), "file:///tmp/x/a%20b");
  EXPECT_EQ(folder.fileURL(*Filename::from("m"), "json").url(), url("file:///tmp/x/m.json"));
}

}  // namespace
}  // namespace quillantra
