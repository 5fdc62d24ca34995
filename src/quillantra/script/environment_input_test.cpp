#include "quillantra/script/environment_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillantra/script/script_testing.h"

namespace quillantra {
namespace {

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

TEST(EnvironmentInput, GathersEachDeclaredSelectionOnceNotesBeforeText) {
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

TEST(EnvironmentInput, AsksNothingWhenNothingIsDeclared) {
  RecordingProvider provider;
  const auto input = EnvironmentInput::gather(Manifest::Input({}, {}), provider);
  EXPECT_TRUE(provider.calls.empty());
  EXPECT_EQ(input, EnvironmentInput(std::nullopt, std::nullopt));
}

// What a script reads, for each declaration.
TEST(EnvironmentInput, ScriptSeesExactlyWhatWasAskedFor) {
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

TEST(EnvironmentInput, EmptyValuesFromTheHostArePresentAbsentTextIsUndefined) {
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
// input. The script would see a note without content, or notes and text as undefined, as if
// the host had given none: the run fails instead.
TEST(EnvironmentInput, InputThatCannotBeBuiltFailsTheRun) {
  auto environment =
      Environment::make(providerWithNotes(), std::make_shared<testing::TableExtractor>());
  const Manifest::Input everything({Selection::all, Selection::selected},
                                   {Selection::all, Selection::selected});
  for (const std::string key : {"content", "path", "all", "selected", "notes", "text"}) {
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

TEST(EnvironmentInput, ScriptObjectsAreFreshPlainDataForEveryRun) {
  auto provider = providerWithNotes();
  auto environment = testing::makeEnvironment(provider, std::make_shared<testing::TableExtractor>());
  auto context = environment->context(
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

TEST(EnvironmentInput, TextsCrossIntoScriptsWholeAndUnchanged) {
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
