// SPDX-License-Identifier: MIT
#include "quillantra/store/installed_plugin_json.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace quillantra {
namespace {

// Pins the JSON form of records from both sides: the exact text written, the values read back, and
// the kind and coding path of each failure. The single-object functions are checked first, then
// the array functions used for record files. Results are compared as whole `InstalledPlugin`
// values, so the last test, on equality, backs the comparisons in the others.
const std::string hex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(InstalledPluginJson, WritesIdThenChecksumAndReadsItBack) {
  const InstalledPlugin record(PluginIdentifier("org.example.x"), Checksum(hex));
  const std::string text = encodeInstalledPlugin(record);
  EXPECT_EQ(text, R"({"id":"org.example.x","checksum":{"value":")" + hex + R"("}})");
  // An `std::expected` equals a plain value only when it holds one, so a failed decode fails this
  // check too.
  EXPECT_EQ(decodeInstalledPlugin(text), record);
  // Quotes, non-ASCII text and a lone surrogate's replacement survive the round trip.
  const InstalledPlugin unusual(PluginIdentifier("a\"b\\c caf\u00E9"), Checksum(""));
  EXPECT_EQ(decodeInstalledPlugin(encodeInstalledPlugin(unusual)), unusual);
  // The byte 0xFF cannot occur in UTF-8, so it is written as EF BF BD, the encoding of U+FFFD.
  EXPECT_EQ(encodeInstalledPlugin(InstalledPlugin(PluginIdentifier("x\xff"), Checksum("a"))),
            "{\"id\":\"x\xEF\xBF\xBD\",\"checksum\":{\"value\":\"a\"}}");
}

TEST(InstalledPluginJson, ReadsEveryKindOfRecordAndFailsWithTheKindAndPath) {
  using Kind = DecodingError::Kind;
  struct Case {
    std::string_view text;
    std::optional<InstalledPlugin> record;  // or else the error below
    Kind kind = Kind::dataCorrupted;
    // An empty path means the fault lies in the outermost value or in the text itself.
    CodingPath path = {};
  };
  const InstalledPlugin xab(PluginIdentifier("x"), Checksum("ab"));
  // A missing key is itself the end of the path: an empty `checksum` object fails at `checksum`,
  // `value`. Null and a wrong type are told apart, as `valueNotFound` and `typeMismatch`.
  const Case cases[] = {
      {R"({"id": "x", "checksum": {"value": "ab"}})", xab},
      {R"({"extra": [1], "checksum": {"value": "ab", "algo": "sha"}, "id": "x"})", xab},
      {R"({"id": "", "checksum": {"value": ""}})",
       InstalledPlugin(PluginIdentifier(""), Checksum(""))},
      {R"({"id": "x"})", std::nullopt, Kind::keyNotFound, {"checksum"}},
      {R"({"checksum": {"value": "ab"}})", std::nullopt, Kind::keyNotFound, {"id"}},
      {R"({"id": "x", "checksum": {}})", std::nullopt, Kind::keyNotFound, {"checksum", "value"}},
      {R"({"id": 7, "checksum": {"value": "ab"}})", std::nullopt, Kind::typeMismatch, {"id"}},
      {R"({"id": null, "checksum": {"value": "ab"}})", std::nullopt, Kind::valueNotFound, {"id"}},
      {R"({"id": "x", "checksum": "ab"})", std::nullopt, Kind::typeMismatch, {"checksum"}},
      {R"({"id": "x", "checksum": {"value": 1}})", std::nullopt, Kind::typeMismatch,
       {"checksum", "value"}},
      {R"(["x"])", std::nullopt, Kind::typeMismatch, {}},
      // Text that is not JSON at all.
      {R"({"id": "x", )", std::nullopt, Kind::dataCorrupted, {}},
      {"", std::nullopt, Kind::dataCorrupted, {}},
  };
  for (const auto& c : cases) {
    const auto result = decodeInstalledPlugin(c.text);
    if (c.record) {
      EXPECT_EQ(result, *c.record) << c.text;
      continue;
    }
    // Ends the test on failure, since `error()` may be called only on a result without a value.
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().kind, c.kind) << c.text << ": " << result.error().describe();
    EXPECT_EQ(result.error().codingPath, c.path) << c.text << ": " << result.error().describe();
  }
}

TEST(InstalledPluginJson, ARecordFileIsAnArrayOfRecords) {
  // `b` stands before `a` so that sorting by identifier would show up as a failure.
  const std::vector<InstalledPlugin> records = {
      InstalledPlugin(PluginIdentifier("b"), Checksum("2")),
      InstalledPlugin(PluginIdentifier("a"), Checksum("1")),
  };
  const std::string text = encodeInstalledPlugins(records);
  EXPECT_EQ(text,
            "[\n  {\n    \"id\": \"b\",\n    \"checksum\": {\n      \"value\": \"2\"\n    }\n"
            "  },\n  {\n    \"id\": \"a\",\n    \"checksum\": {\n      \"value\": \"1\"\n    }\n"
            "  }\n]\n");
  EXPECT_EQ(decodeInstalledPlugins(text), records);
  EXPECT_EQ(encodeInstalledPlugins({}), "[]\n");
  EXPECT_EQ(decodeInstalledPlugins(" [ ] "), std::vector<InstalledPlugin>{});

  // The first faulty element fails the whole, its index first in the path.
  const auto bad = decodeInstalledPlugins(R"([{"id": "a", "checksum": {"value": "1"}}, {"id": "b"}])");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, DecodingError::Kind::keyNotFound);
  // Indexes count from zero, so the second element gives 1, followed by the key it lacks.
  EXPECT_EQ(bad.error().codingPath, (CodingPath{std::size_t{1}, std::string("checksum")})) << bad.error().describe();
  // One bare object is valid for `decodeInstalledPlugin` but not here, where the outermost value
  // must be an array.
  const auto object = decodeInstalledPlugins(R"({"id": "a", "checksum": {"value": "1"}})");
  ASSERT_FALSE(object.has_value());
  EXPECT_EQ(object.error().kind, DecodingError::Kind::typeMismatch);
  EXPECT_FALSE(decodeInstalledPlugins("[").has_value());
}

TEST(InstalledPluginJson, RecordsWithTheSameIdAndDifferentChecksumsDiffer) {
  EXPECT_NE(InstalledPlugin(PluginIdentifier("x"), Checksum("a")),
            InstalledPlugin(PluginIdentifier("x"), Checksum("b")));
  // U+00E9 and `e` followed by U+0301 are canonically equivalent, so both spellings name one
  // plugin.
  EXPECT_EQ(InstalledPlugin(PluginIdentifier("caf\u00E9"), Checksum("a")),
            InstalledPlugin(PluginIdentifier("cafe\u0301"), Checksum("a")));
}

}  // namespace
}  // namespace quillantra
