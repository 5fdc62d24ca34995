// SPDX-License-Identifier: MIT
#include "quillantra/manifest/manifest_warnings.h"

#include <gtest/gtest.h>

#include "quillantra/manifest/internal/manifest_decoding.h"

namespace quillantra {
namespace {

// A manifest that loads, with `extra` spliced in at the placeholders.
std::string manifest(const std::string& top, const std::string& output = "",
                     const std::string& input = "", const std::string& author = "") {
  // Each extra must bring its own leading comma, since it lands right after the last member of its
  // object. `author` goes inside the single author entry, not after it, and the four empty
  // defaults leave valid JSON.
  return R"({"name": "x", "title": "X", "description": "", "version": "1.0.0",
    "releaseDate": "2024-01-05", "appVersion": "1.0", "authors": [{"name": "A")" + author +
         R"(}], "input": {"notes": [], "text": [])" + input + R"(},
    "output": {"insertText": true)" + output + R"(}, "dependencies": [])" + top + "}";
}

// Each row gives a manifest text and the full warning lines it must produce. The typos lie one
// edit from their key: "insertTex" lacks a letter, while "nmae" and "onCompletoin" swap two
// neighbours, which counts as one edit.
TEST(ManifestWarnings, TyposAreNamedWithTheNearestKeyAndLoadingIsUnchanged) {
  struct Case {
    std::string text;
    std::vector<std::string> warnings;
  };
  // Matching is case-sensitive, so "Title" is unknown but one substitution from "title", while
  // "zz" and "homepage" have no key within two edits and get no suggestion. The ellipsis takes 3
  // of the 64 bytes, which leaves 61 for the long run of k. After 60 k, one more 2-byte é would
  // make 60 + 2 + 3 = 65, so it is dropped whole.
  const Case cases[] = {
      {manifest(""), {}},
      {manifest("", R"(, "insertTex": true)"),
       {"output.insertTex is not a known key; did you mean insertText?"}},
      {manifest("", R"(, "onCompletoin": "notify")"),
       {"output.onCompletoin is not a known key; did you mean onCompletion?"}},
      {manifest(R"(, "dependecies": [])"),
       {"dependecies is not a known key; did you mean dependencies?"}},
      {manifest("", "", R"(, "txt": [])"), {"input.txt is not a known key; did you mean text?"}},
      {manifest("", "", "", R"(, "nmae": "B")"),
       {"authors[0].nmae is not a known key; did you mean name?"}},
      {manifest(R"(, "homepage": "https://example.org")"), {"homepage is not a known key"}},
      {manifest(R"(, "zz": 1, "Title": "y")"),
       {"zz is not a known key", "Title is not a known key; did you mean title?"}},
      // A key of any length is quoted up to 64 bytes, cut before a character, never inside.
      {manifest(R"(, ")" + std::string(64, 'k') + R"(": 1)"),
       {std::string(64, 'k') + " is not a known key"}},
      {manifest("", R"(, ")" + std::string(1 << 20, 'k') + R"(": 1)"),
       {"output." + std::string(61, 'k') + "… is not a known key"}},
      {manifest("", "", "", R"(, ")" + std::string(60, 'k') + R"(ééé": 1)"),
       {"authors[0]." + std::string(60, 'k') + "… is not a known key"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const auto& warning : manifestWarnings(c.text)) lines.push_back(warning.describe());
    // The vectors compare by order and length too, so an extra, missing or moved warning fails.
    // The text shown on failure is cut to 400 bytes because one case holds a key of 1 MiB.
    EXPECT_EQ(lines, c.warnings) << c.text.substr(0, 400);
    // The same manifest as without the extra keys.
    EXPECT_EQ(decodeManifest(c.text), decodeManifest(manifest(""))) << c.text.substr(0, 400);
  }
}

TEST(ManifestWarnings, AnEmptyNameIsWarnedOf) {
  std::string text = manifest("");
  // 11 is the length of the searched text, 6 for the quoted key, 2 for the colon and space, and 3
  // for the quoted x. Change them together, or the replacement leaves broken JSON.
  text.replace(text.find(R"("name": "x")"), 11, R"("name": "")");
  // An empty name must still load, as it is a matter for a warning and not a decoding error.
  ASSERT_TRUE(decodeManifest(text));
  const std::vector<ManifestWarning> expected = {{"name", "is empty; a plugin is known by its name"}};
  EXPECT_EQ(manifestWarnings(text), expected);
  // Parsing runs with exceptions off, so broken text yields a value that is no object and the
  // function returns before any key check.
  EXPECT_TRUE(manifestWarnings("not json").empty());
  // This is valid JSON, but an array at the root stops at the same object check.
  EXPECT_TRUE(manifestWarnings("[1]").empty());
}

}  // namespace
}  // namespace quillantra
