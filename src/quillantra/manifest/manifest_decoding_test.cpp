// SPDX-License-Identifier: MIT
#include "quillantra/manifest/internal/manifest_decoding.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "quillantra/decoding/internal/json_text.h"

namespace quillantra {

// Checks decodeManifest from bytes to result, and the JSON form of a version. Most cases start
// from one valid document, change a part of it, write it out as text and decode that, then compare
// the whole manifest or the whole error, including kind, path and message. Texts that cannot be
// built as a Json value are passed to the decoder as raw bytes. The fixture switches ICU's
// process-wide default time zone to UTC for each of its tests and puts the old one back
// afterwards, because release dates without a zone depend on it.
inline std::string kindOf(const ManifestError& error) {
  if (const auto* decoding = std::get_if<DecodingError>(&error.cause())) {
    return kindName(decoding->kind);
  }
  return error.cause().index() == 1 ? "Version::ParsingError" : "Filename::DecodingError";
}

// Failure messages show the error's own line.
inline void PrintTo(const ManifestError& error, std::ostream* out) {
  *out << kindOf(error) << " " << error.describe();
}

namespace {

using namespace std::string_literals;
using Json = nlohmann::json;
using Kind = DecodingError::Kind;
using Selection = Manifest::Input::Selection;
using Output = Manifest::Output;

// Both the expected ParsingError and the expected describe() lines are built from this text, so a
// change to the parser's message has to be made here too.
const std::string kNoNumber = "Version.init(string:) expects to find at least one number";

// Builds a new document on each call, so an edit in one case cannot reach the next. It holds all
// ten required keys, since a missing one would fail before the edited value is judged. The
// completion is deliberately not the default showFile, so a decoder that ignored the key would be
// noticed, and there are two authors so that index 1 exists.
Json validDocument() {
  return Json::parse(R"({
    "name": "com.example.wordcount",
    "title": "Word Count",
    "description": "Counts the words of the selected notes.",
    "version": "1.2.0",
    "releaseDate": "2021-03-04",
    "appVersion": "3",
    "authors": [{"name": "Ann"}, {"name": "Bo"}],
    "input": {"notes": ["selected"], "text": []},
    "output": {"newFile": true, "onCompletion": "showFileInNewTab"},
    "dependencies": []
  })");
}

DecodingError decodingError(Kind kind, CodingPath path, std::string description) {
  return DecodingError{kind, std::move(path), std::move(description)};
}

// Release dates read in UTC, whatever the machine's zone.
class ManifestDecoding : public ::testing::Test {
 protected:
  // createDefault hands over a copy of the current default zone, which saved_ owns until the
  // fixture is destroyed. It has to be taken before the default is replaced.
  void SetUp() override {
    saved_.reset(icu::TimeZone::createDefault());
    // adoptDefault takes ownership of the new zone, so it must not be deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  }
  // setDefault copies the zone it is given, unlike adoptDefault, so saved_ still owns its object
  // and frees it.
  void TearDown() override { icu::TimeZone::setDefault(*saved_); }

  // Goes through text rather than handing over the tree, so parsing is part of what each test
  // exercises.
  static std::expected<Manifest, ManifestError> decode(const Json& document) {
    return decodeManifest(dumpJson(document));
  }
  // The valid document changed by `edit`.
  static std::expected<Manifest, ManifestError> decodeEdited(
      const std::function<void(Json&)>& edit) {
    Json document = validDocument();
    edit(document);
    return decode(document);
  }

 private:
  std::unique_ptr<icu::TimeZone> saved_;
};

TEST_F(ManifestDecoding, ReadsAFullManifest) {
  // The date is midnight UTC on 2021-03-04: 18690 days after 1970-01-01, times 86400 seconds, is
  // 1614816000. In another default zone the same text would give a different instant. The
  // appVersion "3" fills its missing parts with zeros and becomes 3.0.0.
  const Manifest expected(
      "com.example.wordcount", "Word Count", "Counts the words of the selected notes.",
      Version(1, 2, 0), Date(std::chrono::seconds(1614816000)), Version(3, 0, 0), {{"Ann"}, {"Bo"}},
      Manifest::Input({Selection::selected}, {}),
      Output(Output::New{}, FileChangeCompletion::showFileInNewTab, std::nullopt), {});
  auto manifest = decode(validDocument());
  // Reading the value of an expected that holds an error is undefined, so the test has to stop
  // here on failure.
  ASSERT_TRUE(manifest.has_value()) << manifest.error().describe();
  EXPECT_EQ(*manifest, expected);

  // Extra keys are ignored at every level.
  Json extended = validDocument();
  extended["extra"] = {1, 2};
  extended["authors"][0]["email"] = "ann@example.com";
  extended["input"]["clipboard"] = true;
  extended["output"]["deleteFile"] = "x";
  // A braced list of plain strings becomes a JSON array. Only a list whose elements are all pairs
  // starting with a string becomes an object, as in the edits further down.
  extended["dependencies"] = {"a", "b"};
  auto withExtras = decode(extended);
  ASSERT_TRUE(withExtras.has_value()) << withExtras.error().describe();
  // Dependencies are the only known key that changed, so they get their own expected value and the
  // other fields are compared with the first manifest.
  EXPECT_EQ(withExtras->dependencies(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(withExtras->authors(), expected.authors());
  EXPECT_EQ(withExtras->input(), expected.input());
  EXPECT_EQ(withExtras->output(), expected.output());
}

TEST_F(ManifestDecoding, ReadsTheOutputDeclaration) {
  const Filename notes = *Filename::from("notes");
  const auto none = std::optional<Output::File>();
  struct Case {
    const char* output;
    Output expected;
  };
  // A "newFile" that is true or false decides the file alone: true gives New, false gives no file.
  // Only when it is missing or null does "changeFile" count. A missing or null "onCompletion"
  // falls back to showFile, and "insertText" gives Text::insert for true and nothing for false or
  // null.
  const Case cases[] = {
      {"{}", {none, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"newFile": true})", {Output::New{}, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"newFile": false, "changeFile": "notes"})",
       {none, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"newFile": true, "changeFile": "notes"})",
       {Output::New{}, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"newFile": null, "changeFile": "notes"})",
       {Output::Change{notes}, FileChangeCompletion::showFile, std::nullopt}},
      // Next to "newFile", "changeFile" is never read, so neither of these fails.
      {R"({"newFile": true, "changeFile": ""})",
       {Output::New{}, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"newFile": false, "changeFile": 5})",
       {none, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"changeFile": "/"})",
       {Output::Change{*Filename::from("/")}, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"changeFile": null})", {none, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"onCompletion": null})", {none, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"onCompletion": "notify"})", {none, FileChangeCompletion::notify, std::nullopt}},
      {R"({"onCompletion": "showFileInNewWindow"})",
       {none, FileChangeCompletion::showFileInNewWindow, std::nullopt}},
      {R"({"insertText": true})", {none, FileChangeCompletion::showFile, Output::Text::insert}},
      {R"({"insertText": false})", {none, FileChangeCompletion::showFile, std::nullopt}},
      {R"({"insertText": null})", {none, FileChangeCompletion::showFile, std::nullopt}},
  };
  for (const auto& c : cases) {
    // Replaces the whole output object, so neither "newFile" nor "onCompletion" of the valid
    // document is left over and "{}" really tests the defaults.
    auto manifest = decodeEdited([&](Json& d) { d["output"] = Json::parse(c.output); });
    ASSERT_TRUE(manifest.has_value()) << c.output << ": " << manifest.error().describe();
    EXPECT_EQ(manifest->output(), c.expected) << c.output;
  }
}

TEST_F(ManifestDecoding, ReadsInputsAsSetsAndVersionsLeniently) {
  auto manifest = decodeEdited([](Json& d) {
    // The doubled "all" collapses to one selection, and the order of the two text selections does
    // not matter, because both lists are compared as sets.
    d["input"] = {{"notes", {"all", "all"}}, {"text", {"all", "selected"}}};
    // "V1" is not a number and is skipped, so the remaining 2 and 3 move up and the version is
    // 2.3.0, not 1.2.3.
    d["version"] = "V1.2.3";
    // The first part is too large for a 64-bit integer and is skipped as well, which leaves 1 as
    // the leading number: 1.0.0.
    d["appVersion"] = "99999999999999999999.1";
  });
  ASSERT_TRUE(manifest.has_value()) << manifest.error().describe();
  EXPECT_EQ(manifest->input(),
            Manifest::Input({Selection::all}, {Selection::selected, Selection::all}));
  EXPECT_EQ(manifest->version(), Version(2, 3, 0));
  EXPECT_EQ(manifest->appVersion(), Version(1, 0, 0));
}

TEST_F(ManifestDecoding, RefusesDocumentsThatAreNoJsonObject) {
  struct Case {
    const char* name;
    std::string bytes;
    DecodingError expected;
  };
  const std::string notJson = "The given data was not valid JSON: ";
  // Positions count bytes from one. In the UTF-8 case ten bytes come before 0xC3, which opens a
  // two-byte sequence that 0x28 cannot continue, so byte 11 is reported. With 512 levels allowed,
  // the 513th bracket is the first to fail. The texts with a NUL need the s suffix, because a
  // plain literal would be cut off at the NUL when converted to a string. "[]" and "\"name\"" are
  // valid JSON and so fail as a type mismatch at the root.
  const Case cases[] = {
      {"an array", "[]",
       decodingError(Kind::typeMismatch, {}, "expected an object, found an array")},
      {"a string", "\"name\"",
       decodingError(Kind::typeMismatch, {}, "expected an object, found a string")},
      {"not JSON", "name: x",
       decodingError(Kind::dataCorrupted, {},
                     notJson + "syntax error at byte 2 (line 1, column 2) while parsing value - "
                               "invalid literal; last read: 'na'")},
      {"not UTF-8", "{\"name\": \"\xC3\x28\"}",
       decodingError(Kind::dataCorrupted, {},
                     "The given data was not valid UTF-8: invalid byte 0xC3 at byte 11 (line 1, "
                     "column 11)")},
      {"deeply nested", std::string(100'000, '['),
       decodingError(Kind::dataCorrupted, {},
                     notJson + "arrays and objects nest deeper than 512 levels at byte 513 "
                               "(line 1, column 513)")},
      {"raw NUL in a string", "{\"name\": \"a\0b\"}"s,
       decodingError(Kind::dataCorrupted, {},
                     notJson + "syntax error at byte 12 (line 1, column 12) while parsing value "
                               "- invalid string: control character U+0000 (NUL) must be "
                               "escaped to \\u0000; last read: '\"a<U+0000>'")},
      {"NUL after the object", "{}\0{\"x\": 1}"s,
       decodingError(Kind::dataCorrupted, {},
                     notJson + "syntax error at byte 3 (line 1, column 3) - unexpected NUL byte")},
      {"garbage after the object", "{} x",
       decodingError(Kind::dataCorrupted, {},
                     notJson + "syntax error at byte 4 (line 1, column 4) while parsing value - "
                               "invalid literal; last read: '{} x'; expected end of input")},
  };
  for (const auto& c : cases) {
    auto manifest = decodeManifest(c.bytes);
    ASSERT_FALSE(manifest.has_value()) << c.name;
    EXPECT_EQ(manifest.error(), ManifestError(c.expected)) << c.name;
  }
}

TEST_F(ManifestDecoding, RequiresEveryKey) {
  struct Key {
    // One key for a top-level value, or "input" and the key inside it.
    std::vector<std::string> path;
    const char* expected;  // the type a null value is reported against
  };
  const Key keys[] = {
      {{"name"}, "a string"},           {{"title"}, "a string"},
      {{"description"}, "a string"},    {{"version"}, "a string"},
      {{"releaseDate"}, "a string"},    {{"appVersion"}, "a string"},
      {{"authors"}, "an array"},        {{"input"}, "an object"},
      {{"output"}, "an object"},        {{"dependencies"}, "an array"},
      {{"input", "notes"}, "an array"}, {{"input", "text"}, "an array"},
  };
  for (const auto& key : keys) {
    CodingPath path(key.path.begin(), key.path.end());
    // Finds the object that holds the last key of the path. Every two-part path in the table
    // starts with "input"; a nested key of another object would need its own branch here.
    const auto parent = [&](Json& d) -> Json& { return key.path.size() == 1 ? d : d["input"]; };
    auto missing = decodeEdited([&](Json& d) { parent(d).erase(key.path.back()); });
    EXPECT_EQ(missing.error(), ManifestError(decodingError(
                                   Kind::keyNotFound, path,
                                   "no value for required key " + jsonQuoted(key.path.back()))))
        << codingPathString(path);
    // A key that is present but null fails too, with a different kind than an erased one:
    // valueNotFound, naming the expected type, instead of keyNotFound.
    auto null = decodeEdited([&](Json& d) { parent(d)[key.path.back()] = nullptr; });
    EXPECT_EQ(null.error(), ManifestError(decodingError(
                                Kind::valueNotFound, path,
                                "expected " + std::string(key.expected) + ", found null")))
        << codingPathString(path);
  }

  // The second author stays an object but loses its "name", so the fault lies inside an array
  // element and the path must carry the index.
  auto nameless = decodeEdited([](Json& d) { d["authors"][1] = {{"nom", "Bo"}}; });
  // Array positions enter a path as std::size_t and count from zero, while keys are strings;
  // describe() prints them as [1] and .name.
  EXPECT_EQ(nameless.error(),
            ManifestError(decodingError(Kind::keyNotFound, {"authors", std::size_t{1}, "name"},
                                        R"(no value for required key "name")")));
  EXPECT_EQ(nameless.error().describe(), R"(authors[1].name: no value for required key "name")");
}

TEST_F(ManifestDecoding, RefusesWrongTypesAtEveryLevel) {
  struct Case {
    const char* pointer;  // where the valid document is changed
    // JSON text, parsed before it is put in: 5 is a number, while a string needs its own quotes
    // inside the raw literal.
    const char* value;
    CodingPath path;
    const char* description;
  };
  // The "changeFile" case replaces all of "/output", because beside the valid document's "newFile"
  // the wrong type would never be read.
  const Case cases[] = {
      {"/title", "5", {"title"}, "expected a string, found a number"},
      {"/description", "false", {"description"}, "expected a string, found a boolean"},
      {"/version", "1.2", {"version"}, "expected a string, found a number"},
      {"/releaseDate", "20210304", {"releaseDate"}, "expected a string, found a number"},
      {"/authors", R"({"name": "Ann"})", {"authors"}, "expected an array, found an object"},
      {"/authors/1", R"(5)", {"authors", std::size_t{1}}, "expected an object, found a number"},
      {"/authors/0/name",
       "[]",
       {"authors", std::size_t{0}, "name"},
       "expected a string, found an array"},
      {"/input", R"("all")", {"input"}, "expected an object, found a string"},
      {"/input/notes", R"("all")", {"input", "notes"}, "expected an array, found a string"},
      {"/input/text",
       "[1]",
       {"input", "text", std::size_t{0}},
       "expected a string, found a number"},
      {"/output", "[]", {"output"}, "expected an object, found an array"},
      {"/output/newFile", R"("yes")", {"output", "newFile"}, "expected a boolean, found a string"},
      {"/output",
       R"({"changeFile": 5})",
       {"output", "changeFile"},
       "expected a string, found a number"},
      {"/output/onCompletion",
       "true",
       {"output", "onCompletion"},
       "expected a string, found a boolean"},
      {"/output/insertText",
       R"("true")",
       {"output", "insertText"},
       "expected a boolean, found a string"},
      {"/dependencies", R"("none")", {"dependencies"}, "expected an array, found a string"},
      {"/dependencies",
       R"(["a", {}])",
       {"dependencies", std::size_t{1}},
       "expected a string, found an object"},
  };
  for (const auto& c : cases) {
    // Indexing with a JSON pointer adds a missing object key, which "/output/insertText" relies
    // on: the valid document does not have it.
    auto manifest =
        decodeEdited([&](Json& d) { d[Json::json_pointer(c.pointer)] = Json::parse(c.value); });
    ASSERT_FALSE(manifest.has_value()) << c.pointer;
    EXPECT_EQ(manifest.error(),
              ManifestError(decodingError(Kind::typeMismatch, c.path, c.description)))
        << c.pointer;
  }
}

TEST_F(ManifestDecoding, RefusesValuesOfTheRightTypeThatAreNotAllowed) {
  // The message lists the allowed raw texts in a fixed order, and errors are compared with their
  // full text, so a new enum value or another order changes these strings.
  const std::string completions =
      R"( is not one of "notify", "showFile", "showFileInNewTab", "showFileInNewWindow")";
  const std::string selections = R"( is not one of "selected", "all")";
  struct Case {
    const char* pointer;
    Json value;
    ManifestError expected;
  };
  const auto corrupted = [](CodingPath path, std::string description) {
    return ManifestError(decodingError(Kind::dataCorrupted, std::move(path), description));
  };
  // The parser's message does not quote its input, so the error carries the text that was read,
  // and equality compares that as well.
  const auto noNumber = [](CodingPath path, std::string text) {
    return ManifestError(Version::ParsingError{kNoNumber}, std::move(path), std::move(text));
  };
  // Digits of another script, as UTF-8 bytes. They do not count as numbers in a version, so this
  // fails just like "abc".
  const std::string arabicIndic = "\xD9\xA1.\xD9\xA2.\xD9\xA3";  // ١.٢.٣
  // A braced value such as {"All"} is an array with one element, while a bare literal is a string.
  // 2021-02-30 has the right shape but names no real day, so it is refused rather than moved into
  // March. The twenty nines stand alone here, so skipping them leaves no number, whereas with ".1"
  // behind them the version could still be read.
  const Case cases[] = {
      {"/input/notes",
       {"All"},
       corrupted({"input", "notes", std::size_t{0}}, R"("All")" + selections)},
      {"/input/text",
       {"selected", "SELECTED"},
       corrupted({"input", "text", std::size_t{1}}, R"("SELECTED")" + selections)},
      {"/input/notes",
       {" all"},
       corrupted({"input", "notes", std::size_t{0}}, R"(" all")" + selections)},
      {"/output/onCompletion", "shwoFile",
       corrupted({"output", "onCompletion"}, R"("shwoFile")" + completions)},
      {"/output/onCompletion", "showfile",
       corrupted({"output", "onCompletion"}, R"("showfile")" + completions)},
      {"/releaseDate", "2021-03-04T10:00:00Z",
       corrupted({"releaseDate"}, "Cannot decode ISO date string: 2021-03-04T10:00:00Z")},
      {"/releaseDate", "04.03.2021",
       corrupted({"releaseDate"}, "Cannot decode ISO date string: 04.03.2021")},
      {"/releaseDate", "2021/03/04",
       corrupted({"releaseDate"}, "Cannot decode ISO date string: 2021/03/04")},
      {"/releaseDate", "2021-02-30",
       corrupted({"releaseDate"}, "Cannot decode ISO date string: 2021-02-30")},
      {"/version", "", noNumber({"version"}, "")},
      {"/version", ".", noNumber({"version"}, ".")},
      {"/version", "abc", noNumber({"version"}, "abc")},
      {"/version", "99999999999999999999", noNumber({"version"}, "99999999999999999999")},
      {"/version", arabicIndic, noNumber({"version"}, arabicIndic)},
      {"/appVersion", "x.y", noNumber({"appVersion"}, "x.y")},
      {"/output",
       {{"changeFile", ""}},
       ManifestError(Filename::DecodingError::emptyFilename, {"output", "changeFile"})},
  };
  for (const auto& c : cases) {
    auto manifest = decodeEdited([&](Json& d) { d[Json::json_pointer(c.pointer)] = c.value; });
    ASSERT_FALSE(manifest.has_value()) << c.pointer << " " << c.value;
    EXPECT_EQ(manifest.error(), c.expected) << c.pointer << " " << c.value;
  }
}

TEST_F(ManifestDecoding, ReportsTheFirstFaultyKeyInReadingOrder) {
  struct Case {
    Json edits;  // applied in this order
    CodingPath expected;
  };
  // Each case holds two faults, and the one read first must win. With {"text": 1} as the input,
  // "notes" is missing and "text" has the wrong type; "notes" is read first and is reported. Json
  // keeps its keys sorted, so "appVersion" stands before "version" in the object, yet "version"
  // decides the error: the decoder's order counts, not the document's.
  const Case cases[] = {
      {{{"releaseDate", "04.03.2021"}, {"title", 5}}, {"title"}},
      {{{"dependencies", 1}, {"output", {{"onCompletion", "x"}}}}, {"output", "onCompletion"}},
      {{{"output", {{"newFile", "yes"}, {"onCompletion", "x"}}}}, {"output", "newFile"}},
      {{{"input", {{"text", 1}}}}, {"input", "notes"}},
      {{{"appVersion", "abc"}, {"version", "abc"}}, {"version"}},
  };
  for (const auto& c : cases) {
    auto manifest = decodeEdited([&](Json& d) {
      // Each edit sets a different top-level key, so the resulting document does not depend on
      // which one is applied first.
      for (const auto& [key, value] : c.edits.items()) d[key] = value;
    });
    ASSERT_FALSE(manifest.has_value()) << c.edits;
    EXPECT_EQ(manifest.error().codingPath(), c.expected) << c.edits;
  }
}

TEST_F(ManifestDecoding, DescribesErrorsOnOneLineWithPathFoundAndExpected) {
  struct Case {
    Json edit;
    std::string expected;
  };
  // A line break in the text that was read is shown as a backslash and an n, which keeps the
  // description on one line. The (found ...) part appears only for versions, since the date
  // message already contains its text.
  const Case cases[] = {
      {{{"output", {{"onCompletion", "shwoFile"}}}},
       R"(output.onCompletion: "shwoFile" is not one of "notify", "showFile", "showFileInNewTab", "showFileInNewWindow")"},
      {{{"version", "abc"}}, "version: " + kNoNumber + R"( (found "abc"))"},
      {{{"appVersion", "a\nb"}}, "appVersion: " + kNoNumber + R"( (found "a\nb"))"},
      {{{"releaseDate", "04.03.2021"}}, "releaseDate: Cannot decode ISO date string: 04.03.2021"},
      {{{"releaseDate", "2021-03-04\n"}},
       "releaseDate: Cannot decode ISO date string: 2021-03-04\\n"},
      {{{"output", {{"changeFile", ""}}}},
       "output.changeFile: emptyFilename: a file name must not be empty"},
      {{{"title", nullptr}}, "title: expected a string, found null"},
  };
  for (const auto& c : cases) {
    // update replaces whole top-level values and does not merge nested objects, so an edited
    // "output" loses "newFile" and its empty "changeFile" is read.
    auto manifest = decodeEdited([&](Json& d) { d.update(c.edit); });
    ASSERT_FALSE(manifest.has_value()) << c.edit;
    EXPECT_EQ(manifest.error().describe(), c.expected);
  }
  // A fault at the root has an empty path, so the line starts with the message and has no leading
  // colon.
  EXPECT_EQ(decodeManifest("[1]").error().describe(), "expected an object, found an array");
}

// Needs no fixture, because no date is read and the default time zone plays no part.
TEST(VersionJson, IsOneString) {
  const auto text = parseJsonTree(R"("1.2")");
  ASSERT_TRUE(text);
  // Comparing an expected with a plain value is true only if it holds a value and that value is
  // equal, so an error fails the check as well.
  EXPECT_EQ(decodeVersion(JsonReader(*text)), Version(1, 2, 0));
  // Writing does not restore the text that was read: all three parts are always written, so "1.2"
  // comes back as "1.2.0".
  EXPECT_EQ(encodeVersion(*decodeVersion(JsonReader(*text))), Json("1.2.0"));
  EXPECT_EQ(dumpJson(encodeVersion(Version(1, -2, 3))), R"("1.-2.3")");
  // The array sits under a key so that the reader has a path to carry; the error must name "v"
  // although decodeVersion sees only the value.
  const auto numbers = parseJsonTree(R"({"v": [1, 2, 3]})");
  ASSERT_TRUE(numbers);
  EXPECT_EQ(
      decodeVersion(*JsonReader(*numbers).required("v")).error(),
      ManifestError(decodingError(Kind::typeMismatch, {"v"}, "expected a string, found an array")));
}

}  // namespace
}  // namespace quillantra
