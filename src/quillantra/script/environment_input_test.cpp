// SPDX-License-Identifier: MIT
#include "quillantra/script/environment_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillantra/script/internal/script_testing.h"
#include "quillantra/text/internal/utf16.h"

namespace quillantra {
namespace {

QUILLANTRA_SCRIPT_TEST_SUITE(EnvironmentInputTest);

using ::testing::ElementsAre;
using testing::RecordingProvider;
using testing::scriptSees;
using testing::Selection;

std::shared_ptr<RecordingProvider> providerWithNotes() {
  auto provider = std::make_shared<RecordingProvider>();
  provider->selectedNotes = {Note{"/n/a.md", "a.md", "alpha"}};
  provider->allNotes = {Note{"/n/a.md", "a.md", "alpha"}, Note{"/n/b.md", "b.md", "beta"}};
  provider->selectedText = "sel";
  provider->allText = "whole";
  return provider;
}

TEST_P(EnvironmentInputTest, GathersEachDeclaredSelectionOnceNotesBeforeText) {
  RecordingProvider provider;
  provider.selectedText = "sel";
  const auto input = EnvironmentInput::gather(
      Manifest::Input({Selection::all, Selection::selected}, {Selection::all, Selection::selected}),
      provider);
  ASSERT_EQ(provider.calls.size(), 4u);
  EXPECT_THAT(std::vector(provider.calls.begin(), provider.calls.begin() + 2),
              ::testing::UnorderedElementsAre("notes:all", "notes:selected"));
  EXPECT_THAT(std::vector(provider.calls.begin() + 2, provider.calls.end()),
              ::testing::UnorderedElementsAre("text:all", "text:selected"));
  EXPECT_EQ(input,
            EnvironmentInput(EnvironmentInput::Notes(std::vector<Note>{}, std::vector<Note>{}),
                             EnvironmentInput::Text("sel", std::nullopt)));
}

TEST_P(EnvironmentInputTest, AsksNothingWhenNothingIsDeclared) {
  RecordingProvider provider;
  const auto input = EnvironmentInput::gather(Manifest::Input({}, {}), provider);
  EXPECT_TRUE(provider.calls.empty());
  EXPECT_EQ(input, EnvironmentInput(std::nullopt, std::nullopt));
}

// What a script reads, for each declaration.
TEST_P(EnvironmentInputTest, ScriptSeesExactlyWhatWasAskedFor) {
  struct Case {
    Manifest::Input input;
    std::string expression;
    std::string expected;
  };
  const Case cases[] = {
      {Manifest::Input({}, {}), "typeof input + ',' + input.notes + ',' + input.text",
       "object,undefined,undefined"},
      {Manifest::Input({Selection::all}, {}),
       "Array.isArray(input.notes.all) + ',' + input.notes.selected + ',' + input.notes.all.length",
       "true,undefined,2"},
      {Manifest::Input({Selection::selected}, {}), "JSON.stringify(input.notes)",
       R"({"selected":[{"path":"/n/a.md","filename":"a.md","content":"alpha"}]})"},
      {Manifest::Input({Selection::all, Selection::selected}, {}),
       "Object.keys(input.notes) + '|' + Object.keys(input.notes.all[1])",
       "all,selected|path,filename,content"},
      {Manifest::Input({}, {Selection::selected}),
       "JSON.stringify(input.text) + typeof input.text.all", R"({"selected":"sel"}undefined)"},
      {Manifest::Input({}, {Selection::all, Selection::selected}), "Object.keys(input.text)",
       "all,selected"},
      {Manifest::Input({Selection::all}, {Selection::all}), "Object.keys(input)", "notes,text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scriptSees(c.expression, c.input, providerWithNotes()), c.expected) << c.expression;
  }
}

TEST_P(EnvironmentInputTest, EmptyValuesFromTheHostArePresentAbsentTextIsUndefined) {
  auto provider = std::make_shared<RecordingProvider>();
  provider->selectedText = "";
  EXPECT_EQ(
      scriptSees("JSON.stringify(input.notes.selected) + typeof input.text.selected + "
                 "typeof input.text.all",
                 Manifest::Input({Selection::selected}, {Selection::all, Selection::selected}),
                 provider),
      "[]stringundefined");
}

// Code an earlier run left on Object.prototype can refuse a property of the next run's
// input. The script would see notes and text as undefined, as if the host had given none: the
// run fails instead.
TEST_P(EnvironmentInputTest, InputThatCannotBeBuiltFailsTheRun) {
  auto environment =
      Environment::make(providerWithNotes(), std::make_shared<testing::TableExtractor>());
  const Manifest::Input everything({Selection::all, Selection::selected},
                                   {Selection::all, Selection::selected});
  for (const std::string key : {"all", "selected", "notes", "text"}) {
    auto context = environment->context(testing::manifestWith(everything, testing::insertOutput()));
    ASSERT_TRUE(context);
    ASSERT_TRUE((*context)->execute(
        JavaScript{"Object.defineProperty(Object.prototype, '" + key +
                   "', {set(v) { throw new Error('refused'); }, configurable: true});"}));
    EXPECT_EQ((*context)->execute(JavaScript{"output.insert.text = 'ran'"}),
              std::unexpected(JavaScriptError{
                  "the plugin's input could not be built: the script engine made no object for "
                  "it or refused one of its properties"}))
        << key;
  }
}

// The note objects and their arrays are made without consulting anything a script can change:
// what an earlier run planted on the prototypes neither runs nor changes the next run's notes.
TEST_P(EnvironmentInputTest, NotesAreBuiltWhateverEarlierRunsDidToThePrototypes) {
  const std::string plants[] = {
      "Object.defineProperty(Object.prototype, 'content', {set(v) { throw new Error('no'); },"
      " configurable: true});",
      "Object.defineProperty(Object.prototype, 'path', {set(v) { while (true) {} }});",
      "Object.defineProperty(Array.prototype, '0', {set(v) {}, get() { return 'planted'; },"
      " configurable: true});",
      "Object.defineProperty(Object.prototype, '1', {set(v) { throw 1; }});",
      "String.prototype.substring = () => 'hijacked'; String.prototype.slice = () => 'x';",
      "Function.prototype.call = () => 'hijacked'; Function.prototype.bind = null;",
  };
  auto environment =
      Environment::make(providerWithNotes(), std::make_shared<testing::TableExtractor>());
  for (const std::string& plant : plants) {
    auto context = environment->context(
        testing::manifestWith(Manifest::Input({Selection::all}, {}), testing::insertOutput()));
    ASSERT_TRUE(context);
    ASSERT_TRUE((*context)->execute(JavaScript{plant})) << plant;
    EXPECT_EQ(testing::insertedText((*context)->execute(JavaScript{
                  "const all = input.notes.all;"
                  "output.insert.text = [all.length, Object.getPrototypeOf(all) === Array.prototype,"
                  " Object.hasOwn(all, 0), Object.hasOwn(all, 1),"
                  " all.map(n => Object.keys(n).map(k => k + '=' + n[k]).join(' ')).join('; ')"
                  "].join('|')"})),
              "2|true|true|true|path=/n/a.md filename=a.md content=alpha; "
              "path=/n/b.md filename=b.md content=beta")
        << plant;
  }
}

// Many notes travel together in a few large engine strings: each still arrives whole, in its
// order, with its own fields, whatever its size and characters (one note is larger than a
// whole batch, many are empty or tiny, some hold U+0000, astral characters or ill-formed bytes).
// A large input keeps its ASCII notes at one byte per character: the second case is past that
// line, with ASCII and other notes taking turns, and a long run of ASCII notes. A context made
// for one run frees each batch's texts once the engine holds them: no note still on its way
// loses a byte, and the context then has no notes and refuses a second run.
TEST_P(EnvironmentInputTest, ManyNotesArriveWholeInOrderAcrossBatches) {
  const std::string pieces[] = {"", "a", "caf\xC3\xA9", std::string("nul\0byte", 8),
                                "\xF0\x9F\x93\x9D emoji", "bad \xFF\xC0 bytes",
                                "\xE6\x97\xA5\xE6\x9C\xAC"};
  for (const auto& [large, once] : {std::pair{false, false}, std::pair{true, false},
                                    std::pair{false, true}, std::pair{true, true}}) {
    auto provider = std::make_shared<RecordingProvider>();
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
      std::string content;
      for (int r = 0; r < i % 97; ++r) content += pieces[(i + r) % std::size(pieces)];
      if (i == 1500) content = std::string(700000, 'L') + "\xC3\xA9";
      if (large && i % 100 == 0) content += std::string(std::size_t{3} << 20 >> 1, 'A' + i % 26);
      // A long run of ASCII batches, each note over a batch's size: more than can be on their
      // way at once.
      if (large && i >= 2000 && i < 2070) content = std::string(66000 + i, 'a' + i % 26);
      Note note{"/n/" + std::to_string(i) + pieces[i % std::size(pieces)],
                i % 11 == 0 ? "" : std::to_string(i) + ".md", content};
      if (i > 0) expected += "\x02";
      expected += note.path + "\x01" + note.filename + "\x01" + note.content;
      provider->allNotes.push_back(note);
    }
    auto environment = Environment::make(provider, std::make_shared<testing::TableExtractor>());
    auto context = environment->context(
        testing::manifestWith(Manifest::Input({Selection::all}, {}), testing::insertOutput()));
    ASSERT_TRUE(context);
    if (once) (*context)->runOnlyOnce();
    const JavaScript script{
        "output.insert.text = input.notes.all.map(n => [n.path, n.filename, n.content]"
        ".join('\\u0001')).join('\\u0002')"};
    const auto inserted = testing::insertedText((*context)->execute(script));
    // Ill-formed bytes become U+FFFD on their way in, as a conversion there and back shows.
    EXPECT_EQ(inserted, utf16ToUtf8(utf8ToUtf16(expected)))
        << (large ? "large" : "small") << (once ? ", one run" : "");
    if (once) {
      EXPECT_FALSE((*context)->input().notes());
      const auto again = (*context)->execute(script);
      ASSERT_FALSE(again);
      EXPECT_EQ(again.error().message,
                "the plugin's context was made for one run, and it has run");
    }
  }
}

TEST_P(EnvironmentInputTest, ScriptObjectsAreFreshPlainDataForEveryRun) {
  auto provider = providerWithNotes();
  auto environment = testing::makeEnvironment(provider, std::make_shared<testing::TableExtractor>());
  auto context = environment->scriptContext(
      testing::manifestWith(Manifest::Input({Selection::all}, {}), testing::insertOutput()));
  ASSERT_TRUE(context);
  const JavaScript script{
      "output.insert.text = input.notes.all[0].content; input.notes.all[0].content = 'changed';"
      "input.notes.all.pop();"};
  EXPECT_EQ(testing::insertedText((*context)->execute(script)), "alpha");
  EXPECT_EQ(testing::insertedText((*context)->execute(script)), "alpha");
  EXPECT_THAT(provider->calls, ElementsAre("notes:all")) << "gathered once, for the context";
  EXPECT_EQ((*context)->input().notes()->all()->size(), 2u);
}

TEST_P(EnvironmentInputTest, TextsCrossIntoScriptsWholeAndUnchanged) {
  auto provider = std::make_shared<RecordingProvider>();
  provider->allNotes = {Note{"/n/caf\xC3\xA9.md", "caf\xC3\xA9 \xF0\x9F\x93\x9D.md",
                             std::string("before\0after", 12)}};
  provider->selectedText = "bad \xFF\xC0 bytes";
  const Manifest::Input both({Selection::all}, {Selection::selected});
  EXPECT_EQ(scriptSees("input.notes.all[0].content.length", both, provider), "12");
  EXPECT_EQ(scriptSees("input.notes.all[0].content.charCodeAt(6)", both, provider), "0");
  EXPECT_EQ(scriptSees("input.notes.all[0].filename", both, provider),
            "caf\xC3\xA9 \xF0\x9F\x93\x9D.md");
  EXPECT_EQ(scriptSees("input.notes.all[0].filename.length", both, provider), "10")
      << "one UTF-16 pair for the emoji";
  EXPECT_EQ(scriptSees("input.text.selected", both, provider), "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes")
      << "ill-formed UTF-8 from the host arrives as U+FFFD";
}

}  // namespace
}  // namespace quillantra
