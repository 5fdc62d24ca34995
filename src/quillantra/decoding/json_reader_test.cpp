// SPDX-License-Identifier: MIT
#include "quillantra/decoding/internal/json_reader.h"

#include <gtest/gtest.h>

#include <ostream>

#include "quillantra/decoding/internal/json_text.h"

namespace quillantra {

// Failure messages show the error's own line.
inline void PrintTo(const DecodingError& error, std::ostream* out) {
  *out << kindName(error.kind) << " " << error.describe();
}

namespace {

using Kind = DecodingError::Kind;

// Uses EXPECT because ASSERT can only be used in a function that returns void. After a failure the
// caller gets the tree of a plain null, so the test goes on to report its own mismatches instead
// of dereferencing an empty result.
JsonTree parsed(std::string_view text) {
  auto tree = parseJsonTree(text);
  EXPECT_TRUE(tree.has_value()) << text;
  return tree ? std::move(*tree) : *parseJsonTree("null");
}

TEST(JsonReader, RequiredKeysReportMissingNullAndWrongTypesWithTheirPath) {
  // The tree needs a name of its own: readers refer to it, so it must outlive them, whereas the
  // temporary JsonReader(doc) below may go.
  const JsonTree doc = parsed(R"({"a": {"s": "x", "n": null, "i": 3, "o": {}}})");
  const auto a = JsonReader(doc).required("a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->codingPath(), CodingPath{"a"});

  // An expected equals a plain value only when it holds that value, so an error would fail this
  // check too.
  EXPECT_EQ(a->requiredString("s"), "x");
  EXPECT_EQ(
      a->requiredString("name").error(),
      (DecodingError{Kind::keyNotFound, {"a", "name"}, R"(no value for required key "name")"}));
  EXPECT_EQ(a->requiredString("n").error(),
            (DecodingError{Kind::valueNotFound, {"a", "n"}, "expected a string, found null"}));
  EXPECT_EQ(a->requiredString("i").error(),
            (DecodingError{Kind::typeMismatch, {"a", "i"}, "expected a string, found a number"}));
  EXPECT_EQ(a->requiredBool("o").error(),
            (DecodingError{Kind::typeMismatch, {"a", "o"}, "expected a boolean, found an object"}));
  // Asking a non-object for a key is a type error of the non-object itself.
  EXPECT_EQ(a->required("s")->required("x").error(),
            (DecodingError{Kind::typeMismatch, {"a", "s"}, "expected an object, found a string"}));
  // The first required succeeds, since a null member is present. The second then fails at "n"
  // itself, and "x" does not enter the path.
  EXPECT_EQ(a->required("n")->required("x").error(),
            (DecodingError{Kind::valueNotFound, {"a", "n"}, "expected an object, found null"}));
}

TEST(JsonReader, OptionalKeysTreatAbsentAndNullAlikeButNotWrongTypes) {
  const JsonTree doc = parsed(R"({"t": true, "n": null, "s": "x"})");
  const JsonReader root(doc);
  // value() throws if the read failed, so these checks tell three outcomes apart: a value, success
  // without a value, and an error.
  EXPECT_EQ(root.optionalBool("t").value(), std::optional<bool>(true));
  EXPECT_EQ(root.optionalBool("n").value(), std::optional<bool>());
  EXPECT_EQ(root.optionalBool("absent").value(), std::optional<bool>());
  EXPECT_EQ(root.optionalString("s").value(), std::optional<std::string>("x"));
  EXPECT_EQ(root.optionalBool("s").error(),
            (DecodingError{Kind::typeMismatch, {"s"}, "expected a boolean, found a string"}));

  const JsonTree array = parsed("[]");
  // The array is the root, hence the empty path.
  EXPECT_EQ(JsonReader(array).optional("x").error(),
            (DecodingError{Kind::typeMismatch, {}, "expected an object, found an array"}));
}

TEST(JsonReader, EveryTypedReadNamesWhatItFound) {
  struct Case {
    const char* json;
    const char* found;
  };
  // Both a fraction and a negative integer are listed because different node types share the words
  // "a number". Null is left out: it would give valueNotFound, not the typeMismatch expected
  // below.
  const Case cases[] = {{"true", "a boolean"}, {"1.5", "a number"}, {"-1", "a number"},
                        {"\"s\"", "a string"}, {"[]", "an array"},  {"{}", "an object"}};
  for (const auto& c : cases) {
    const JsonTree document = parsed(std::string(R"({"k": )") + c.json + "}");
    const JsonReader reader = *JsonReader(document).required("k");
    const std::string found = std::string(", found ") + c.found;
    // As a string_view the comparisons below look at the characters; with const char* they would
    // compare addresses.
    const std::string_view type = c.found;
    // The read that matches the value's own type is skipped, because it succeeds and error() may
    // not be called on a result that holds a value.
    if (type != "a string") {
      EXPECT_EQ(reader.string().error(),
                (DecodingError{Kind::typeMismatch, {"k"}, "expected a string" + found}));
    }
    if (type != "a boolean") {
      EXPECT_EQ(reader.boolean().error(),
                (DecodingError{Kind::typeMismatch, {"k"}, "expected a boolean" + found}));
    }
    if (type != "an array") {
      EXPECT_EQ(reader.elements().error(),
                (DecodingError{Kind::typeMismatch, {"k"}, "expected an array" + found}));
    }
    if (type != "an object") {
      EXPECT_EQ(reader.object().error(),
                (DecodingError{Kind::typeMismatch, {"k"}, "expected an object" + found}));
    }
  }
}

TEST(JsonReader, ArrayElementsCarryTheirIndex) {
  const JsonTree doc = parsed(R"({"authors": [{"name": "Ann"}, {"name": "Bo"}, {}]})");
  const auto authors = JsonReader(doc).required("authors");
  ASSERT_TRUE(authors.has_value());
  const auto names = authors->arrayOf<std::string>(
      [](const JsonReader& author) { return author.requiredString("name"); });
  // The first two authors read well, but the third has no name, so arrayOf gives its error alone
  // and drops the names already read. In describe() the index follows its key in brackets without
  // a dot, while the next key gets one.
  const DecodingError expected{Kind::keyNotFound,
                               {"authors", std::size_t{2}, "name"},
                               R"(no value for required key "name")"};
  EXPECT_EQ(names.error(), expected);
  EXPECT_EQ(expected.describe(), R"(authors[2].name: no value for required key "name")");

  const JsonTree strings = parsed(R"(["a", "b"])");
  EXPECT_EQ(JsonReader(strings).arrayOf<std::string>(
                [](const JsonReader& item) { return item.string(); }),
            (std::vector<std::string>{"a", "b"}));
}

TEST(JsonReader, FindsThePathOfAValueInATreeOnlyFromTheTree) {
  // The second element holds the key a"b twice, and both values are arrays, so the checks below
  // can tell which one was taken.
  const auto tree =
      parseJsonTree(R"([{"x": 0}, {"a\"b": [null, {"c": 1}], "a\"b": [1, {"c": 2}]}])");
  ASSERT_TRUE(tree.has_value());
  const auto items = JsonReader(*tree).elements();
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2U);
  // Of the repeated key the last value counts.
  const auto inner = (*items)[1].required("a\"b");
  ASSERT_TRUE(inner.has_value());
  const auto second =
      inner->arrayOf<bool>([](const JsonReader& item) { return item.requiredBool("c"); });
  // In the last a"b the element 0 is the number 1, hence typeMismatch. Had the first a"b been
  // taken, element 0 would be null and the kind valueNotFound.
  EXPECT_EQ(second.error(), (DecodingError{Kind::typeMismatch,
                                           {std::size_t{1}, "a\"b", std::size_t{0}},
                                           "expected an object, found a number"}));
  // Element 1 of the same array is {"c": 2}. Walking up from the 2 gives "c", 1, a"b, 1, the
  // expected path in reverse.
  const auto c = (*inner->elements())[1].required("c");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->codingPath(), (CodingPath{std::size_t{1}, "a\"b", std::size_t{1}, "c"}));
  EXPECT_EQ(c->string().error().describe(), R"([1].a"b[1].c: expected a string, found a number)");
}

TEST(DecodingError, DescribesOnOneLine) {
  // A line feed and a tab become their two-character escapes and the byte 0x01 becomes \x01. With
  // an empty path, as in the second check, the description stands without a prefix or colon.
  const DecodingError error{Kind::dataCorrupted, {"releaseDate"}, "bad: 2021\n03\t04\x01"};
  EXPECT_EQ(error.describe(), "releaseDate: bad: 2021\\n03\\t04\\x01");
  EXPECT_EQ((DecodingError{Kind::dataCorrupted, {}, "not JSON"}).describe(), "not JSON");
}

}  // namespace
}  // namespace quillantra
