// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/output_js_exports.h"

#include <gtest/gtest.h>

#include "quillantra/script/internal/script_testing.h"

namespace quillantra {
namespace {

// Runs short scripts against the script-visible output object and compares what comes back, either
// Effects or a JavaScriptError. Every test but the last builds a manifest from an input and an
// output declaration and hands it with a script to runOnce. What a script observes leaves the run
// as text written to output.insert or as a thrown string. The last test keeps one context and
// executes three scripts in it, because it is about objects that outlive their run.
QUILLANTRA_SCRIPT_TEST_SUITE(OutputScriptObjectTest);

using testing::changeFileOutput;
using testing::insertedText;
using testing::insertOutput;
using testing::manifestWith;
using testing::newFileOutput;
using testing::noInput;
using testing::noOutputs;
using testing::runOnce;

// Dereferenced unchecked during static initialization, so the name must be one that Filename::from
// accepts.
const Filename todo = *Filename::from("Todo");

TEST_P(OutputScriptObjectTest, HasOneMemberPerDeclaredOutput) {
  // Reported through a manifest that also declares insert, so the script can say what it saw.
  const auto sees = [](Manifest::Output::File file, const std::string& expression) {
    const Manifest::Output output(file, FileChangeCompletion::showFile,
                                  Manifest::Output::Text::insert);
    return insertedText(runOnce(manifestWith(noInput(), output),
                                "output.insert.text = String(" + expression + ")"));
  };
  // String() joins array elements with commas and leaves undefined, null and '' blank, so
  // "object,,," is four elements of which the last three are blank. It does not tell an undefined
  // content from an empty one.
  EXPECT_EQ(sees(Manifest::Output::New{},
                 "[typeof output.newFile, output.changeFile, "
                 "output.newFile.filename, output.newFile.content]"),
            "object,,,");
  // The leading blank is the undeclared newFile. Content goes through typeof because a blank slot
  // could not show that it is already a string before any write.
  EXPECT_EQ(sees(Manifest::Output::Change{todo},
                 "[output.newFile, output.changeFile.filename, typeof output.changeFile.content]"),
            ",Todo,string");
  EXPECT_EQ(sees(Manifest::Output::New{},
                 "output.insert === output.insert && output.newFile === output.newFile"),
            "true");
  // Object.keys gives an array, so a second enumerable member would show up after a comma.
  EXPECT_EQ(sees(Manifest::Output::New{}, "Object.keys(output.insert)"), "text");

  // Without a declared output the script has no text to report through, so it throws on a
  // mismatch, and empty Effects mean that each condition held.
  EXPECT_EQ(runOnce(manifestWith(noInput(), noOutputs()),
                    "if (output.newFile !== undefined || output.changeFile !== undefined ||"
                    "    output.insert !== undefined || typeof output !== 'object') throw 'seen';"),
            Effects{});
}

TEST_P(OutputScriptObjectTest, WritesBecomeEffects) {
  struct Case {
    const char* name;
    Manifest::Output output;
    std::string script;
    Effects expected;
  };
  const auto text = [](std::string t) {
    return Effects{{TextEffect{TextMutation::insert(t)}}, {}};
  };
  const Case cases[] = {
      {"read only", insertOutput(), "const t = output.insert.text;", Effects{}},
      {"empty string counts", insertOutput(), "output.insert.text = ''", text("")},
      {"same value counts", insertOutput(), "output.insert.text = output.insert.text", text("")},
      {"last write wins", insertOutput(), "output.insert.text = 'a'; output.insert.text = 'b'",
       text("b")},
      {"number", insertOutput(), "output.insert.text = 42", text("42")},
      {"object", insertOutput(), "output.insert.text = {}", text("[object Object]")},
      {"array", insertOutput(), "output.insert.text = [1, 2]", text("1,2")},
      {"undefined", insertOutput(), "output.insert.text = undefined", text("undefined")},
      {"own toString", insertOutput(), "output.insert.text = {toString() { return 'mine'; }}",
       text("mine")},
      {"new file", newFileOutput(FileChangeCompletion::showFileInNewWindow),
       "output.newFile.content = 'body'",
       Effects{
           {},
           {FileEffect{FileMutation::create("body"), FileChangeCompletion::showFileInNewWindow}}}},
      {"changed file keeps the declared name",
       changeFileOutput("Todo", FileChangeCompletion::notify),
       "output.changeFile.filename = 'Other'; output.changeFile.content = "
       "output.changeFile.filename",
       Effects{{}, {FileEffect{FileMutation::change(todo, "Todo"), FileChangeCompletion::notify}}}},
      {"nothing when the script throws after writing", insertOutput(),
       "output.insert.text = 'x'; throw 'late'", Effects{}},
  };
  for (const auto& c : cases) {
    const auto result = runOnce(manifestWith(noInput(), c.output), c.script);
    // The row is picked out by its name, so renaming it in the table means changing this string
    // too. Its error replaces the Effects altogether: the 'x' written before the throw is not
    // delivered.
    if (std::string(c.name) == "nothing when the script throws after writing") {
      EXPECT_EQ(result, std::unexpected(JavaScriptError{"late"})) << c.name;
    } else {
      EXPECT_EQ(result, c.expected) << c.name;
    }
  }
}

TEST_P(OutputScriptObjectTest, MembersCannotBeReplacedOrDeleted) {
  // Only changeFile is declared, so the script's assignment to output.insert also checks that an
  // undeclared member cannot be added: it must still read undefined afterwards.
  const Manifest manifest =
      manifestWith(noInput(), changeFileOutput("Todo", FileChangeCompletion::notify));
  // Sloppy mode: the assignments and deletions have no effect.
  EXPECT_EQ(
      runOnce(manifest,
              "const real = output.changeFile;"
              "output.changeFile = {content: 'fake'}; output.insert = {};"
              "delete output.changeFile; delete output.changeFile.content;"
              "output.changeFile.filename = 'Elsewhere';"
              "if (output.changeFile !== real || output.changeFile.filename !== 'Todo' ||"
              "    output.insert !== undefined) throw 'replaced';"
              "output.changeFile.content = 'kept';"),
      (Effects{{},
               {FileEffect{FileMutation::change(todo, "kept"), FileChangeCompletion::notify}}}));
  // Strict mode: an attempt either throws a TypeError or, as the engine does for assignments
  // to its read-only native members, has no effect; the members stay what they were.
  const std::string check =
      "; if (output.changeFile.filename !== 'Todo' || typeof utils.extractNoteID !== 'function')"
      "  throw 'replaced'; output.changeFile.content = 'kept';";
  // Each attempt gets a run of its own, so one that did replace something could not affect the
  // next.
  for (const std::string attempt :
       {"output.changeFile = {}", "output.changeFile.filename = 'x'", "delete output.changeFile",
        "utils.extractNoteID = () => 'x'", "delete utils.extractNoteID"}) {
    // The directive counts only as the script's first statement, so nothing may be put before it.
    // The check stands after the try block, where its thrown 'replaced' cannot be caught by the
    // attempt's own handler.
    const auto result =
        runOnce(manifest, "'use strict'; try { " + attempt +
                              " } catch (e) { if (!(e instanceof TypeError)) throw e; }" + check);
    EXPECT_EQ(
        result,
        (Effects{{},
                 {FileEffect{FileMutation::change(todo, "kept"), FileChangeCompletion::notify}}}))
        << attempt << ": " << (result ? "" : result.error().message);
  }
}

TEST_P(OutputScriptObjectTest, BadWritesFailTheRun) {
  struct Case {
    Manifest::Output output;
    std::string script;
    std::string messageStart;
  };
  // In the first two rows the undeclared member reads as undefined, and setting a property on
  // undefined throws. A symbol has no implicit string conversion, and an error thrown by the
  // script's own toString must come through with its own message.
  const Case cases[] = {
      {noOutputs(), "output.insert.text = 'x'", "TypeError"},
      {insertOutput(), "output.newFile.content = 'x'", "TypeError"},
      {insertOutput(), "output.insert.text = Symbol('s')", "TypeError"},
      {newFileOutput(FileChangeCompletion::showFile),
       "output.newFile.content = {toString() { throw new Error('no text'); }}", "Error: no text"},
  };
  for (const auto& c : cases) {
    const auto result = runOnce(manifestWith(noInput(), c.output), c.script);
    // Has to stop the test on an unexpected success, since error() may only be read from a failed
    // result.
    ASSERT_FALSE(result) << c.script;
    EXPECT_TRUE(result.error().message.starts_with(c.messageStart))
        << c.script << ": " << result.error().message;
  }
}

// A write through a proxy, or with another receiver, reaches the collector's setter with
// an object that is not the collector; it used to vanish and the run succeeded.
TEST_P(OutputScriptObjectTest, WritesWithAForeignReceiverFailWithATypeError) {
  const Manifest manifest = manifestWith(noInput(), insertOutput());
  // A second manifest is needed because text and content have separate setters, each with its own
  // message.
  const Manifest newFile = manifestWith(noInput(), newFileOutput(FileChangeCompletion::notify));
  const std::string textError = "TypeError: Cannot set \"text\": the receiver is not output.insert";
  const std::string contentError =
      "TypeError: Cannot set \"content\": the receiver is not output.newFile or "
      "output.changeFile";
  struct Case {
    const Manifest* manifest;
    std::string script;
    std::string message;
  };
  // The setter sees the proxy, the last argument of Reflect.set, or the inheriting object as its
  // receiver. In the last row the global TypeError is replaced first, so the script reaches Error
  // as the prototype of RangeError and reads the name from the error's own prototype; "TypeError"
  // comes out only if both checks hold.
  const Case cases[] = {
      {&manifest, "new Proxy(output.insert, {}).text = 'x'", textError},
      {&manifest, "Reflect.set(output.insert, 'text', 'x', {})", textError},
      {&manifest, "Object.create(output.insert).text = 'x'", textError},
      {&newFile, "new Proxy(output.newFile, {}).content = 'x'", contentError},
      {&newFile, "Reflect.set(output.newFile, 'content', 'x', [])", contentError},
      // The error is the engine's own TypeError, whatever the script did to the global.
      {&manifest,
       "TypeError = function () {}; try { new Proxy(output.insert, {}).text = 'x' }"
       " catch (e) { throw String(e instanceof Object.getPrototypeOf(RangeError) &&"
       " Object.getPrototypeOf(e).name) }",
       "TypeError"},
  };
  for (const Case& c : cases) {
    // Where insert is declared, a valid write comes first, and expecting only the error shows that
    // it is dropped with the failed run. With the newFile manifest output.insert is undefined and
    // && skips the write.
    EXPECT_EQ(runOnce(*c.manifest, "output.insert && (output.insert.text = 'lost');" + c.script),
              std::unexpected(JavaScriptError{c.message}))
        << c.script;
  }
}

TEST_P(OutputScriptObjectTest, TextsComeBackWhole) {
  const Manifest manifest = manifestWith(noInput(), insertOutput());
  // The length is given because a std::string built from the bare literal would end at the NUL and
  // hold only "a".
  EXPECT_EQ(insertedText(runOnce(manifest, "output.insert.text = 'a\\u0000b'")),
            std::string("a\0b", 3));
  // Covers a two-byte character and one that JavaScript stores as a surrogate pair but UTF-8
  // encodes in four bytes.
  EXPECT_EQ(insertedText(runOnce(manifest, "output.insert.text = 'na\\u00efve \\u{1F4DD}'")),
            "na\xC3\xAFve \xF0\x9F\x93\x9D");
  EXPECT_EQ(insertedText(runOnce(manifest, "output.insert.text = 'x\\uD800y'")), "x\xEF\xBF\xBDy")
      << "a lone surrogate arrives as U+FFFD";
}

TEST_P(OutputScriptObjectTest, KeptCollectorsStayUsableAndSeparate) {
  auto environment = testing::makeEnvironment(std::make_shared<testing::RecordingProvider>(),
                                       std::make_shared<testing::TableExtractor>());
  auto context = environment->scriptContext(manifestWith(noInput(), insertOutput()));
  ASSERT_TRUE(context);
  // Global variables last as long as the context, which is how later scripts reach these objects.
  // The next run expects a new output object but the same utils.
  ASSERT_TRUE((*context)->execute(JavaScript{
      "var keptOutput = output; var keptInsert = output.insert; var keptUtils = utils;"}));
  // The second run writes through the first run's objects: only its own collector counts.
  EXPECT_EQ((*context)->execute(
                JavaScript{"keptInsert.text = 'old'; keptOutput.insert.text = 'older';"
                           "if (keptOutput === output || keptUtils !== utils) throw 'identity';"
                           "if (keptOutput.insert.text !== 'older') throw 'lost';"
                           "output.insert.text = 'new';"}),
            (Effects{{TextEffect{TextMutation::insert("new")}}, {}}));
  // keptInsert was last assigned 'old', yet it reads "older", which was written through
  // keptOutput.insert: both script objects work on the first run's collector.
  EXPECT_EQ(insertedText((*context)->execute(JavaScript{"output.insert.text = keptInsert.text"})),
            "older");
}

}  // namespace
}  // namespace quillantra
