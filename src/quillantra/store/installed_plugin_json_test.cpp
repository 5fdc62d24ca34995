// SPDX-License-Identifier: MIT
#include "quillantra/store/installed_plugin_json.h"

#include <gtest/gtest.h>

#include "quillantra/decoding/json_text.h"

namespace quillantra {
namespace {

const std::string hex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

std::expected<InstalledPlugin, DecodingError> decode(std::string_view text) {
  auto tree = parseJsonTree(text);
  if (!tree) return std::unexpected(tree.error());
  return decodeInstalledPlugin(JsonReader(*tree));
}

TEST(InstalledPluginJson, WritesIdThenChecksumAndReadsItBack) {
  const InstalledPlugin record(PluginIdentifier("org.example.x"), Checksum(hex));
  const std::string text = encodeJson(record).dump();
  EXPECT_EQ(text, R"({"id":"org.example.x","checksum":{"value":")" + hex + R"("}})");
  EXPECT_EQ(decode(text), record);
}

TEST(InstalledPluginJson, IgnoresExtraKeys) {
  EXPECT_EQ(decode(R"({"extra": [1], "checksum": {"value": "ab", "algo": "sha"}, "id": "x"})"),
            InstalledPlugin(PluginIdentifier("x"), Checksum("ab")));
}

TEST(InstalledPluginJson, FailuresNameTheKindAndPath) {
  using Kind = DecodingError::Kind;
  struct Case {
    std::string_view text;
    Kind kind;
    CodingPath path;
  };
  const Case cases[] = {
      {R"({"id": "x"})", Kind::keyNotFound, {"checksum"}},
      {R"({"checksum": {"value": "ab"}})", Kind::keyNotFound, {"id"}},
      {R"({"id": "x", "checksum": {}})", Kind::keyNotFound, {"checksum", "value"}},
      {R"({"id": 7, "checksum": {"value": "ab"}})", Kind::typeMismatch, {"id"}},
      {R"({"id": null, "checksum": {"value": "ab"}})", Kind::valueNotFound, {"id"}},
      {R"({"id": "x", "checksum": "ab"})", Kind::typeMismatch, {"checksum"}},
      {R"({"id": "x", "checksum": {"value": 1}})", Kind::typeMismatch, {"checksum", "value"}},
      {R"(["x"])", Kind::typeMismatch, {}},
  };
  for (const auto& c : cases) {
    const auto result = decode(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().kind, c.kind) << c.text << ": " << result.error().describe();
    EXPECT_EQ(result.error().codingPath, c.path) << c.text << ": " << result.error().describe();
  }
}

TEST(InstalledPluginJson, RecordsWithTheSameIdAndDifferentChecksumsDiffer) {
  EXPECT_NE(InstalledPlugin(PluginIdentifier("x"), Checksum("a")),
            InstalledPlugin(PluginIdentifier("x"), Checksum("b")));
  EXPECT_EQ(InstalledPlugin(PluginIdentifier("caf\u00E9"), Checksum("a")),
            InstalledPlugin(PluginIdentifier("cafe\u0301"), Checksum("a")));
}

TEST(PluginIdentifierJson, AnyStringAndNothingElse) {
  auto string = parseJsonTree(R"("")");
  ASSERT_TRUE(string);
  EXPECT_EQ(decodePluginIdentifier(JsonReader(*string)), PluginIdentifier(""));
  auto number = parseJsonTree("3");
  ASSERT_TRUE(number);
  const auto result = decodePluginIdentifier(JsonReader(*number));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, DecodingError::Kind::typeMismatch);
  EXPECT_EQ(encodeJson(PluginIdentifier("a\"b")).dump(), R"("a\"b")");
}

}  // namespace
}  // namespace quillantra
