// SPDX-License-Identifier: MIT
#include "quillantra/decoding/internal/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "support/json_tree_as_json.h"

namespace quillantra {

// Failure messages show the error's own line.
inline void PrintTo(const DecodingError& error, std::ostream* out) {
  *out << kindName(error.kind) << " " << error.describe();
}

namespace {

using namespace std::string_literals;

// A parse error concerns the document and not one value in it, so its path is empty. Comparing
// with the whole error checks kind, path and text at once.
DecodingError corrupted(std::string description) {
  return DecodingError{DecodingError::Kind::dataCorrupted, {}, std::move(description)};
}

// The document read as a nlohmann value, or its error.
std::expected<nlohmann::json, DecodingError> parsed(std::string_view bytes) {
  auto tree = parseJsonTree(bytes);
  if (!tree) return std::unexpected(std::move(tree).error());
  // The nlohmann value owns its data, so the tree may end with this function, and tests can
  // compare the result with literals or with nlohmann's own parse.
  return jsonTreeAsJson(*tree);
}

TEST(ParseJsonTree, ReadsWholeDocuments) {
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
    auto json = parsed(c.bytes);
    // Must stop the test here, because the next line dereferences the result. The message after <<
    // is evaluated only on failure, so error() is not called on a result that holds a value.
    ASSERT_TRUE(json.has_value()) << c.bytes << ": " << json.error().describe();
    // nlohmann compares numbers by value across kinds, so 1 equals 1.0 here; the kinds themselves
    // are compared in the next test.
    EXPECT_EQ(*json, c.expected) << c.bytes;
  }
}

// Numbers keep the kind nlohmann's own parser gives them (signed, unsigned or double), and
// every escape reads the same; dump() shows both the kinds and the texts.
TEST(ParseJsonTree, BuildsTheTreeThatNlohmannsParserBuilds) {
  // The long integers sit on both sides of the limits: 18446744073709551615 is 2^64 - 1 and still
  // unsigned, one more becomes a double; -9223372036854775808 is -2^63 and still signed, one less
  // becomes a double. The other documents cover the escapes, an empty key, a repeated key, and a
  // bare string as the root.
  const std::string documents[] = {
      R"([0, -0, 1, -1, 18446744073709551615, 18446744073709551616, -9223372036854775808,
          -9223372036854775809, 1.0, -1.5e3, 2E-2, 1e308, 0.1, 123456789012345678901234567890])",
      R"({"s": "\"\\\/\b\f\n\r\t\u0000\u00e9\u4e2d\ud83d\ude00", "e": "", "k": {"": []}})",
      R"({"b": [true, false, null], "nested": [[[{"x": [{}]}]]], "b": 1})",
      "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"",
  };
  for (const std::string& document : documents) {
    const auto json = parsed(document);
    ASSERT_TRUE(json.has_value()) << document << ": " << json.error().describe();
    // nlohmann's parser is the yardstick, so no expected tree has to be written out by hand; it
    // throws if a document is not valid JSON.
    const nlohmann::json expected = nlohmann::json::parse(document);
    EXPECT_EQ(json->dump(), expected.dump()) << document;
    // Only the array of numbers goes on. 0 and -0 are both written as 0, though one is unsigned
    // and the other signed, so dump() alone would miss a wrong kind and the types are compared
    // element by element.
    if (!expected.is_array()) continue;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ((*json)[i].type(), expected[i].type()) << document << " [" << i << "]";
    }
  }
}

TEST(ParseJsonTree, RefusesWhatIsNotOneWholeValidDocument) {
  struct Case {
    const char* name;
    // A std::string, not a C string, since several cases hold NUL bytes; the s suffix keeps what
    // follows the NUL in the literal.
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
    auto tree = parseJsonTree(c.bytes);
    // Ends the test when a case is accepted, since error() may not be called on a result that
    // holds a tree; the name tells which case it was.
    ASSERT_FALSE(tree.has_value()) << c.name;
    EXPECT_EQ(tree.error(), corrupted(c.description)) << c.name;
  }
}

// An error says what was being read (a value, an object's key, the ':' after it, what follows
// a member or an element), what was found there, and what would have fitted; a token that
// does not even read says what spoils it and quotes the text from the last string or number
// read, where the parser's memory of the text begins.
TEST(ParseJsonTree, NamesWhatWasBeingReadAndWhatSpoilsIt) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string description;
  };
  // A token that reads well but does not fit is placed at its last byte: in "[true false]" the
  // second literal covers bytes 7 to 11, so the error is at 11. A token that does not read is
  // placed at the byte that spoils it, such as the ']' at byte 4 of "[1.]". "[01]" belongs to the
  // first kind, since 0 is a complete number and the 1 after it is a second value without a comma.
  // In "[12x]" likewise 12 is read as an element, so the x is found while parsing the array, not a
  // value.
  const Case cases[] = {
      {"object key not a string", "{1: 2}",
       "The given data was not valid JSON: syntax error at byte 2 (line 1, column 2) while parsing "
       "object key - unexpected number literal; expected string literal"},
      {"trailing comma in an object", "{\"a\": 1,}",
       "The given data was not valid JSON: syntax error at byte 9 (line 1, column 9) while parsing "
       "object key - unexpected '}'; expected string literal"},
      {"missing colon", "{\"a\" 1}",
       "The given data was not valid JSON: syntax error at byte 6 (line 1, column 6) while parsing "
       "object separator - unexpected number literal; expected ':'"},
      {"member not followed by comma or brace", "{\"a\": 1 \"b\": 2}",
       "The given data was not valid JSON: syntax error at byte 11 (line 1, column 11) while "
       "parsing object - unexpected string literal; expected '}'"},
      {"trailing comma in an array", "[1, 2,]",
       "The given data was not valid JSON: syntax error at byte 7 (line 1, column 7) while parsing "
       "value - unexpected ']'; expected '[', '{', or a literal"},
      {"element not followed by comma or bracket", "[true false]",
       "The given data was not valid JSON: syntax error at byte 11 (line 1, column 11) while "
       "parsing array - unexpected false literal; expected ']'"},
      {"leading zero", "[01]",
       "The given data was not valid JSON: syntax error at byte 3 (line 1, column 3) while parsing "
       "array - unexpected number literal; expected ']'"},
      {"minus without digits", "[-]",
       "The given data was not valid JSON: syntax error at byte 3 (line 1, column 3) while parsing "
       "value - invalid number; expected digit after '-'; last read: '-]'"},
      {"point without digits", "[1.]",
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) while parsing "
       "value - invalid number; expected digit after '.'; last read: '1.]'"},
      {"exponent without digits", "[1e]",
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) while parsing "
       "value - invalid number; expected '+', '-', or digit after exponent; last read: '1e]'"},
      {"exponent sign without digits", "[1e+]",
       "The given data was not valid JSON: syntax error at byte 5 (line 1, column 5) while parsing "
       "value - invalid number; expected digit after exponent sign; last read: '1e+]'"},
      {"number runs into a letter", "[12x]",
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) while parsing "
       "array - invalid literal; last read: '12x'; expected ']'"},
      {"literal cut short at the end", "[tru",
       "The given data was not valid JSON: syntax error at byte 5 (line 1, column 5) while parsing "
       "value - invalid literal; last read: '[tru'"},
      {"misspelt literal after a literal", "[true, nul1]",
       "The given data was not valid JSON: syntax error at byte 11 (line 1, column 11) while "
       "parsing value - invalid literal; last read: '[true, nul1'"},
      {"unclosed string", "[\"abc",
       "The given data was not valid JSON: syntax error at byte 6 (line 1, column 6) while parsing "
       "value - invalid string: missing closing quote; last read: '\"abc'"},
      {"forbidden escape", "[\"a\\x\"]",
       "The given data was not valid JSON: syntax error at byte 5 (line 1, column 5) while parsing "
       "value - invalid string: forbidden character after backslash; last read: '\"a\\x'"},
      {"short unicode escape", "[\"\\u12G4\"]",
       "The given data was not valid JSON: syntax error at byte 7 (line 1, column 7) while parsing "
       "value - invalid string: '\\u' must be followed by 4 hex digits; last read: '\"\\u12G'"},
      {"lone trail surrogate", "[\"\\udc00\"]",
       "The given data was not valid JSON: syntax error at byte 8 (line 1, column 8) while parsing "
       "value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: "
       "'\"\\udc00'"},
      {"lead surrogate then another escape", "[\"\\ud800\\n\"]",
       "The given data was not valid JSON: syntax error at byte 10 (line 1, column 10) while "
       "parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by "
       "U+DC00..U+DFFF; last read: '\"\\ud800\\n'"},
      {"lead surrogate then no trail", "[\"\\ud800\\u0041\"]",
       "The given data was not valid JSON: syntax error at byte 14 (line 1, column 14) while "
       "parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by "
       "U+DC00..U+DFFF; last read: '\"\\ud800\\u0041'"},
      {"raw line feed in a string", "{\"a\":\n\"b\nc\"}",
       "The given data was not valid JSON: syntax error at byte 9 (line 2, column 3) while parsing "
       "value - invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n; "
       "last read: '\"b<U+000A>'"},
      {"raw tab in a key", "{\"a\tb\": 1}",
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) while parsing "
       "object key - invalid string: control character U+0009 (HT) must be escaped to \\u0009 or "
       "\\t; last read: '\"a<U+0009>'; expected string literal"},
      {"bad string in key position", "{\"a\x01\": 1}",
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) while parsing "
       "object key - invalid string: control character U+0001 (SOH) must be escaped to \\u0001; "
       "last read: '\"a<U+0001>'; expected string literal"},
      {"unexpected string after a value", "{\"a\": \"b\" \"c\"}",
       "The given data was not valid JSON: syntax error at byte 13 (line 1, column 13) while "
       "parsing object - unexpected string literal; expected '}'"},
      {"unclosed object", "{\"a\": {\"b\": 1}",
       "The given data was not valid JSON: syntax error at byte 15 (line 1, column 15) while "
       "parsing object - unexpected end of input; expected '}'"},
      {"colon as a value", "[:]",
       "The given data was not valid JSON: syntax error at byte 2 (line 1, column 2) while parsing "
       "value - unexpected ':'; expected '[', '{', or a literal"},
      {"just white space", " \n ",
       "The given data was not valid JSON: syntax error at byte 4 (line 2, column 2) while parsing "
       "value - unexpected end of input; expected '[', '{', or a literal"},
      {"byte order mark then garbage", "\xEF\xBB\xBFx",
       "The given data was not valid JSON: syntax error at byte 4 (line 1, column 4) while parsing "
       "value - invalid literal; last read: '\xEF"
       "\xBB"
       "\xBF"
       "x'"},
      {"NUL as an object key", "{\0}"s,
       "The given data was not valid JSON: syntax error at byte 2 (line 1, column 2) - unexpected "
       "NUL byte"},
      {"a letter beyond ASCII", "[\xC3\xA9]",
       "The given data was not valid JSON: syntax error at byte 2 (line 1, column 2) while parsing "
       "value - invalid literal; last read: '[\xC3"
       "\xA9"
       "'"},
  };
  // The whole text is compared, so a change in wording, position or quoted input fails the case it
  // touches.
  for (const auto& c : cases) {
    auto tree = parseJsonTree(c.bytes);
    ASSERT_FALSE(tree.has_value()) << c.name;
    EXPECT_EQ(tree.error(), corrupted(c.description)) << c.name;
  }
}

TEST(ParseJsonTree, CapsNestingDepthBeforeBuildingTheTree) {
  // With only opening brackets, level 513 opens at byte 513. The closing brackets in the second
  // input change nothing, because reading stops before it gets to them; without the cap, the first
  // input would be an unexpected end of input instead.
  const std::string tooDeep =
      "The given data was not valid JSON: arrays and objects nest deeper than 512 levels at "
      "byte 513 (line 1, column 513)";
  EXPECT_EQ(parseJsonTree(std::string(100'000, '[')).error(), corrupted(tooDeep));
  EXPECT_EQ(parseJsonTree(std::string(100'000, '[') + std::string(100'000, ']')).error(),
            corrupted(tooDeep));

  std::string objects;
  // One level takes the five bytes {"a": and so the 513th brace is at byte 512 * 5 + 1 = 2561.
  for (int i = 0; i < 100'000; ++i) objects += "{\"a\":";
  EXPECT_EQ(parseJsonTree(objects).error(),
            corrupted("The given data was not valid JSON: arrays and objects nest deeper than "
                      "512 levels at byte 2561 (line 1, column 2561)"));

  // Brackets and escaped quotes inside strings do not count, nor move the reported place.
  const std::string prefix = R"(["\"[[{{", )";
  EXPECT_EQ(parseJsonTree(prefix + std::string(512, '[')).error(),
            corrupted("The given data was not valid JSON: arrays and objects nest deeper than "
                      "512 levels at byte " +
                      std::to_string(prefix.size() + 512) + " (line 1, column " +
                      std::to_string(prefix.size() + 512) + ")"));

  // 512 levels are fine, and the tree can be copied and written out.
  auto deepest = parsed(std::string(512, '[') + std::string(512, ']'));
  ASSERT_TRUE(deepest.has_value());
  // nlohmann copies and writes nested values by recursion, one level of calls for one level of
  // nesting, so the deepest accepted document is put through both.
  const nlohmann::json copy = *deepest;
  EXPECT_EQ(dumpJson(copy), std::string(512, '[') + std::string(512, ']'));
}

// The tree is parsed in place over a copy of the text, so strings with escapes are moved
// down over their own bytes: what follows an escape, and the keys and values after such a
// string, must still read right, as nlohmann's own parser reads them.
TEST(ParseJsonTree, ReadsStringsWithEscapesInPlace) {
  const std::string documents[] = {
      R"({"a\nb": "x\ty\u00e9z", "c": "plain", "\u0041": ["\\", "\"q\"", "e\ud83d\ude00f"]})",
      R"(["ab\/cd\\ef", {"k\"": {"": [true, false, null, -0, 1.5e3]}}, "tail"])",
      R"({"a": 1, "a": {"b": 2}, "z": []})",
      "\xEF\xBB\xBF [\"caf\xC3\xA9\", \"\\u4e2d\xE4\xB8\xAD\"] \n",
      R"({"x": 1e3, "y": ["\n", -1e-3]})",
      "[" + std::string(512 - 1, '[') + std::string(512, ']'),
  };
  for (const std::string& document : documents) {
    const auto tree = parseJsonTree(document);
    ASSERT_TRUE(tree.has_value()) << document << ": " << tree.error().describe();
    // Both sides are nlohmann values, which sort their keys and hold a repeated key once, so equal
    // text means the same members whatever order the tree keeps them in.
    EXPECT_EQ(jsonTreeAsJson(*tree).dump(), nlohmann::json::parse(document).dump()) << document;
    // Every node lies within its parent and knows its place there.
    for (std::size_t i = 1; i < tree->size(); ++i) {
      const JsonTree::Node& node = tree->node(i);
      // A parent always has the smaller index, so following parent links upwards, as codingPath
      // does, must come to an end. This is an ASSERT since the next line uses the parent as an
      // index.
      ASSERT_LT(node.parent, i) << document;
      // A child's range may end together with its parent's but not after it. JsonReader::elements
      // relies on end as the bound of its walk over the children.
      EXPECT_LE(node.end, tree->node(node.parent).end) << document;
    }
  }
}

// A key given twice counts with its last value, whether the object has few keys or many (past
// the first few the tree tells repeats apart another way).
TEST(ParseJsonTree, TheLastOfARepeatedKeyCountsInSmallAndLargeObjects) {
  for (const std::size_t keys : {3u, 15u, 16u, 17u, 40u, 2000u}) {
    // Repeats the first, the middle and the last key, so the two equal keys lie far apart, at half
    // the distance, or side by side.
    for (const std::size_t repeated : {std::size_t{0}, keys / 2, keys - 1}) {
      std::string document = "{";
      for (std::size_t i = 0; i < keys; ++i) document += "\"k" + std::to_string(i) + "\": 1, ";
      // With 3 keys and k1 repeated the document is {"k0": 1, "k1": 1, "k2": 1, "k1": 2}. Only the
      // repeat has the value 2, so finding a 1 would mean that the earlier member was taken.
      document += "\"k" + std::to_string(repeated) + "\": 2}";
      const auto tree = parseJsonTree(document);
      ASSERT_TRUE(tree) << keys;
      // Index 0 is the root, here the object itself.
      const auto member = tree->member(0, "k" + std::to_string(repeated));
      ASSERT_TRUE(member) << keys << " keys, k" << repeated;
      // A whole number without a minus sign is stored as unsigned, so this is the field to read.
      EXPECT_EQ(tree->node(*member).unsignedInteger, 2u) << keys << " keys, k" << repeated;
      // The lookup above asks for one key; this checks that the other keys are still there with
      // their values and that the repeat appears once.
      EXPECT_EQ(jsonTreeAsJson(*tree).dump(), nlohmann::json::parse(document).dump()) << keys;
    }
  }
}

TEST(DumpJson, WritesInvalidUtf8AsReplacementInsteadOfThrowing) {
  // The literal is split because b is a hex digit: "\xFFb" would be read as a single escape. The
  // byte FF cannot occur in UTF-8 and comes out as EF BF BD, which is U+FFFD, with the letters
  // around it kept.
  const nlohmann::json value = {{"id",
                                 "a\xFF"
                                 "b"}};
  EXPECT_EQ(dumpJson(value),
            "{\"id\":\"a\xEF\xBF\xBD"
            "b\"}");
  // Without an indent argument the output is compact, as in the check above; an indent of 2 puts
  // members on lines of their own.
  EXPECT_EQ(dumpJson(nlohmann::json{{"a", 1}}, 2), "{\n  \"a\": 1\n}");
  // ordered_json keeps "id" before "checksum", the order of insertion, where nlohmann::json would
  // sort "checksum" first. This check therefore covers the second overload.
  EXPECT_EQ(dumpJson(nlohmann::ordered_json{{"id", "x\xFF"}, {"checksum", 1}}),
            "{\"id\":\"x\xEF\xBF\xBD\",\"checksum\":1}");
  // The result includes the surrounding quotes, and the line feed is written as \n, so quoted text
  // stays on one line inside an error message.
  EXPECT_EQ(jsonQuoted("say \"hi\"\n"), R"("say \"hi\"\n")");
}

}  // namespace
}  // namespace quillantra
