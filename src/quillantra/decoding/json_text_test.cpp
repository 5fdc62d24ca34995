// SPDX-License-Identifier: MIT
#include "quillantra/decoding/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace quillantra {

// Failure messages show the error's own line.
inline void PrintTo(const DecodingError& error, std::ostream* out) {
  *out << kindName(error.kind) << " " << error.describe();
}

namespace {

using namespace std::string_literals;

DecodingError corrupted(std::string description) {
  return DecodingError{DecodingError::Kind::dataCorrupted, {}, std::move(description)};
}

TEST(ParseJson, ReadsWholeDocuments) {
  struct Case {
    std::string bytes;
    nlohmann::json expected;
  };
  const Case cases[] = {
      {R"({"a": [1, "x", null, true]})", {{"a", {1, "x", nullptr, true}}}},
      {" \n\t{}\r\n ", nlohmann::json::object()},
      {"\xEF\xBB\xBF{}", nlohmann::json::object()},  // byte order mark
      {R"("caf\u00e9 \ud83d\ude00")", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {R"(["[[[[{{{{ \" ]]"])", {"[[[[{{{{ \" ]]"}},
      {R"({"a": 1, "a": 2})", {{"a", 2}}},
      // Numbers too large for a double are infinities, so that they stop nothing where no
      // reader takes them; the others around them keep their values.
      {R"({"x": 1e400, "y": [-1.5E+999, 2, "1e400"], "z": 1e-400})",
       {{"x", std::numeric_limits<double>::infinity()},
        {"y", {-std::numeric_limits<double>::infinity(), 2, "1e400"}},
        {"z", 0.0}}},
      {"[" + std::string(400, '9') + "]", {std::numeric_limits<double>::infinity()}},
  };
  for (const auto& c : cases) {
    auto json = parseJson(c.bytes);
    ASSERT_TRUE(json.has_value()) << c.bytes << ": " << json.error().describe();
    EXPECT_EQ(*json, c.expected) << c.bytes;
  }
}

// Numbers keep the kind nlohmann's own parser gives them (signed, unsigned or double), and
// every escape reads the same; dump() shows both the kinds and the texts.
TEST(ParseJson, BuildsTheTreeThatNlohmannsParserBuilds) {
  const std::string documents[] = {
      R"([0, -0, 1, -1, 18446744073709551615, 18446744073709551616, -9223372036854775808,
          -9223372036854775809, 1.0, -1.5e3, 2E-2, 1e308, 0.1, 123456789012345678901234567890])",
      R"({"s": "\"\\\/\b\f\n\r\t\u0000\u00e9\u4e2d\ud83d\ude00", "e": "", "k": {"": []}})",
      R"({"b": [true, false, null], "nested": [[[{"x": [{}]}]]], "b": 1})",
      "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"",
  };
  for (const std::string& document : documents) {
    const auto json = parseJson(document);
    ASSERT_TRUE(json.has_value()) << document << ": " << json.error().describe();
    const nlohmann::json expected = nlohmann::json::parse(document);
    EXPECT_EQ(json->dump(), expected.dump()) << document;
    if (!expected.is_array()) continue;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ((*json)[i].type(), expected[i].type()) << document << " [" << i << "]";
    }
  }
}

TEST(ParseJson, RefusesWhatIsNotOneWholeValidDocument) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string description;
  };
  const Case cases[] = {
      {"empty", "",
       "The given data was not valid JSON: syntax error at byte 1 (line 1, column 1) while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"bad literal with line and column", "{\n  \"a\": x}",
       "The given data was not valid JSON: syntax error at byte 10 (line 2, column 8) while "
       "parsing value - invalid literal; last read: '\"a\": x'"},
      {"trailing garbage", "{} garbage",
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) while "
       "parsing value - invalid literal; last read: '{} g'; expected end of input"},
      {"second value", "{}{}",
       "The given data was not valid JSON: syntax error at byte 3 (line 1, column 3) while "
       "parsing value - unexpected '{'; expected end of input"},
      {"NUL after the value", "{}\0"s,
       "The given data was not valid JSON: syntax error at byte 3 (line 1, column 3) - "
       "unexpected NUL byte"},
      {"NUL and garbage after the value", "{}\n\0garbage"s,
       "The given data was not valid JSON: syntax error at byte 4 (line 2, column 1) - "
       "unexpected NUL byte"},
      {"NUL inside a value", "[1,\0 2]"s,
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) - "
       "unexpected NUL byte"},
      {"leading NUL", "\0{}"s,
       "The given data was not valid JSON: syntax error at byte 1 (line 1, column 1) - "
       "unexpected NUL byte"},
      {"last read ends in a character of two bytes", "{\"a\": tr\xC3\xA9}",
       "The given data was not valid JSON: syntax error at byte 9 (line 1, column 9) while "
       "parsing value - invalid literal; last read: '\"a\": tr\xC3\xA9'"},
      {"last read ends in a character of four bytes", "[1, \xF0\x9F\x98\x80]",
       "The given data was not valid JSON: syntax error at byte 5 (line 1, column 5) while "
       "parsing value - invalid literal; last read: '1, \xF0\x9F\x98\x80'"},
      {"huge number beside a syntax error", "[1e400, x]",
       "The given data was not valid JSON: syntax error at byte 9 (line 1, column 9) while "
       "parsing value - invalid literal; last read: '1e400, x'"},
      {"raw NUL in a string", "{\"a\":\"b\0c\"}"s,
       "The given data was not valid JSON: syntax error at byte 8 (line 1, column 8) while "
       "parsing value - invalid string: control character U+0000 (NUL) must be escaped to "
       "\\u0000; last read: '\"b<U+0000>'"},
      {"unclosed array", "[1,2",
       "The given data was not valid JSON: syntax error at byte 5 (line 1, column 5) while "
       "parsing array - unexpected end of input; expected ']'"},
      {"lone surrogate escape", R"(["\ud800"])",
       "The given data was not valid JSON: syntax error at byte 9 (line 1, column 9) while "
       "parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by "
       "U+DC00..U+DFFF; last read: '\"\\ud800\"'"},
      {"invalid byte", "{\"a\":\"\xFF\"}",
       "The given data was not valid UTF-8: invalid byte 0xFF at byte 7 (line 1, column 7)"},
      {"overlong form", "[\"\xC0\x80\"]",
       "The given data was not valid UTF-8: invalid byte 0xC0 at byte 3 (line 1, column 3)"},
      {"encoded surrogate", "\n[\"\xED\xA0\x80\"]",
       "The given data was not valid UTF-8: invalid byte 0xED at byte 4 (line 2, column 3)"},
      {"cut sequence at the end", "\"\xE2\x82",
       "The given data was not valid UTF-8: invalid byte 0xE2 at byte 2 (line 1, column 2)"},
      {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"",
       "The given data was not valid UTF-8: invalid byte 0xF4 at byte 2 (line 1, column 2)"},
  };
  for (const auto& c : cases) {
    auto json = parseJson(c.bytes);
    ASSERT_FALSE(json.has_value()) << c.name;
    EXPECT_EQ(json.error(), corrupted(c.description)) << c.name;
  }
}

TEST(ParseJson, CapsNestingDepthBeforeBuildingTheTree) {
  const std::string tooDeep =
      "The given data was not valid JSON: arrays and objects nest deeper than 512 levels at "
      "byte 513 (line 1, column 513)";
  EXPECT_EQ(parseJson(std::string(100'000, '[')).error(), corrupted(tooDeep));
  EXPECT_EQ(parseJson(std::string(100'000, '[') + std::string(100'000, ']')).error(),
            corrupted(tooDeep));

  std::string objects;
  for (int i = 0; i < 100'000; ++i) objects += "{\"a\":";
  EXPECT_EQ(parseJson(objects).error(),
            corrupted("The given data was not valid JSON: arrays and objects nest deeper than "
                      "512 levels at byte 2561 (line 1, column 2561)"));

  // Brackets and escaped quotes inside strings do not count, nor move the reported place.
  const std::string prefix = R"(["\"[[{{", )";
  EXPECT_EQ(parseJson(prefix + std::string(512, '[')).error(),
            corrupted("The given data was not valid JSON: arrays and objects nest deeper than "
                      "512 levels at byte " +
                      std::to_string(prefix.size() + 512) + " (line 1, column " +
                      std::to_string(prefix.size() + 512) + ")"));

  // 512 levels are fine, and the tree can be copied and written out.
  auto deepest = parseJson(std::string(512, '[') + std::string(512, ']'));
  ASSERT_TRUE(deepest.has_value());
  const nlohmann::json copy = *deepest;
  EXPECT_EQ(dumpJson(copy), std::string(512, '[') + std::string(512, ']'));
}

// The tree is parsed in place over a copy of the text, so strings with escapes are moved
// down over their own bytes: what follows an escape, and the keys and values after such a
// string, must still read right. Text the direct parser leaves to nlohmann's (huge numbers,
// errors) must come out the same as parseJson has it.
TEST(ParseJsonTree, ReadsWhatParseJsonReadsAndFailsAsItFails) {
  const std::string documents[] = {
      R"({"a\nb": "x\ty\u00e9z", "c": "plain", "\u0041": ["\\", "\"q\"", "e\ud83d\ude00f"]})",
      R"(["ab\/cd\\ef", {"k\"": {"": [true, false, null, -0, 1.5e3]}}, "tail"])",
      R"({"a": 1, "a": {"b": 2}, "z": []})",
      "\xEF\xBB\xBF [\"caf\xC3\xA9\", \"\\u4e2d\xE4\xB8\xAD\"] \n",
      R"({"x": 1e400, "y": ["\n", -1e999]})",
      "[" + std::string(512 - 1, '[') + std::string(512, ']'),
      "{\"a\": x}",
      "[\"\\ud800\"]",
      "{}\0"s,
      "[\"\xFF\"]",
      std::string(600, '['),
      "",
  };
  for (const std::string& document : documents) {
    const auto json = parseJson(document);
    const auto tree = parseJsonTree(document);
    ASSERT_EQ(tree.has_value(), json.has_value()) << document;
    if (!json) {
      EXPECT_EQ(tree.error(), json.error()) << document;
      continue;
    }
    EXPECT_EQ(tree->toJson().dump(), json->dump()) << document;
    // Every node lies within its parent and knows its place there.
    for (std::size_t i = 1; i < tree->size(); ++i) {
      const JsonTree::Node& node = tree->node(i);
      ASSERT_LT(node.parent, i) << document;
      EXPECT_LE(node.end, tree->node(node.parent).end) << document;
    }
  }
}

// A key given twice counts with its last value, as parseJson has it, whether the object has
// few keys or many (past the first few the tree tells repeats apart another way).
TEST(ParseJsonTree, TheLastOfARepeatedKeyCountsInSmallAndLargeObjects) {
  for (const std::size_t keys : {3u, 15u, 16u, 17u, 40u, 2000u}) {
    for (const std::size_t repeated : {std::size_t{0}, keys / 2, keys - 1}) {
      std::string document = "{";
      for (std::size_t i = 0; i < keys; ++i) document += "\"k" + std::to_string(i) + "\": 1, ";
      document += "\"k" + std::to_string(repeated) + "\": 2}";
      const auto tree = parseJsonTree(document);
      ASSERT_TRUE(tree) << keys;
      const auto member = tree->member(0, "k" + std::to_string(repeated));
      ASSERT_TRUE(member) << keys << " keys, k" << repeated;
      EXPECT_EQ(tree->node(*member).unsignedInteger, 2u) << keys << " keys, k" << repeated;
      EXPECT_EQ(tree->toJson().dump(), parseJson(document)->dump()) << keys;
    }
  }
}

TEST(DumpJson, WritesInvalidUtf8AsReplacementInsteadOfThrowing) {
  const nlohmann::json value = {{"id",
                                 "a\xFF"
                                 "b"}};
  EXPECT_EQ(dumpJson(value),
            "{\"id\":\"a\xEF\xBF\xBD"
            "b\"}");
  EXPECT_EQ(dumpJson(nlohmann::json{{"a", 1}}, 2), "{\n  \"a\": 1\n}");
  EXPECT_EQ(dumpJson(nlohmann::ordered_json{{"id", "x\xFF"}, {"checksum", 1}}),
            "{\"id\":\"x\xEF\xBF\xBD\",\"checksum\":1}");
  EXPECT_EQ(jsonQuoted("say \"hi\"\n"), R"("say \"hi\"\n")");
}

}  // namespace
}  // namespace quillantra
