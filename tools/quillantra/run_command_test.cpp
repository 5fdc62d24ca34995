// SPDX-License-Identifier: MIT
#include "run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/temporary_folder.h"

namespace quillantra::tool {
namespace {

// Runs plugins through runPlugin inside the test process and compares the exit code, standard
// output and error text with exact expectations. example builds options for a plugin and the notes
// under the source tree, a test adjusts them, and run turns the two streams into strings to check.
// Tests that need a plugin of their own write its manifest and script into a temporary folder
// instead. Many expected strings quote the example notes and scripts word for word, so an edit
// under examples can make tests here fail.
const std::string examples = QUILLANTRA_SOURCE_DIR "/examples";

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// Each call loads and executes the plugin anew, so a test may call it twice with the same options,
// once for the error text and once for the exit code.
Outcome run(RunOptions options) {
  std::ostringstream out, err;
  const int code = runPlugin(options, out, err);
  return {code, out.str(), err.str()};
}

// JSON output is on by default here; a test of the readable form has to switch it off. The time
// limit stays at the 10 seconds that RunOptions sets.
RunOptions example(const std::string& plugin) {
  RunOptions options;
  options.folder = examples + "/plugins/" + plugin;
  options.input.notesFolder = examples + "/notes";
  options.json = true;
  return options;
}

// Every example plugin against the example notes, with exactly the effects it asks for.
TEST(RunCommand, RunsTheExamplePlugins) {
  struct Case {
    std::string plugin;
    std::vector<std::string> select;
    std::optional<std::string> note, selection;
    std::string json;
  };
  const Case cases[] = {
      {"builtin/word-count",
       {},
       "202103041230 Shopping list.md",
       {},
       R"({"textEffects":[{"insert":"19 words, 79 characters"}],"fileEffects":[]})"},
      {"builtin/title-case",
       {},
       {},
       "the art of writing plugins",
       R"({"textEffects":[{"insert":"The Art of Writing Plugins"}],"fileEffects":[]})"},
      {"user/link-selected-notes",
       {"202012241800 Plugin ideas.md", "Inbox.txt"},
       {},
       "See also",
       R"({"textEffects":[{"insert":"See also: [[202012241800]]"}],"fileEffects":[]})"},
      {"user/merge-selected",
       {"Todo.md"},
       {},
       {},
       R"({"textEffects":[],"fileEffects":[{"create":{"content":"## Todo.md\n\n# Todo\n\n(Run the Todo Collector plugin to fill this note.)\n"},"completion":"showFileInNewWindow"}]})"},
      {"builtin/notes-index",
       {},
       {},
       {},
       R"({"textEffects":[],"fileEffects":[{"create":{"content":"# Index\n\n- Inbox\n- Todo\n- [[202012241800]] 202012241800 Plugin ideas\n- [[202103041230]] 202103041230 Shopping list\n- [[20210401091500]] 20210401091500 Reading notes\n"},"completion":"showFileInNewTab"}]})"},
      {"user/todo-collector",
       {},
       {},
       {},
       R"({"textEffects":[],"fileEffects":[{"change":{"filename":"Todo","content":"# Todo\n\n- [ ] Try the notes index on the whole archive (202012241800 Plugin ideas.md)\n- [ ] Oat milk (202103041230 Shopping list.md)\n- [ ] Basil for the balcony (202103041230 Shopping list.md)\n- [ ] Renew the library card (Inbox.txt)\n"},"completion":"notify"}]})"},
  };
  for (const auto& c : cases) {
    RunOptions options = example(c.plugin);
    options.input.selected = c.select;
    options.input.currentNote = c.note;
    options.input.selection = c.selection;
    const Outcome outcome = run(options);
    EXPECT_EQ(outcome.exitCode, 0) << c.plugin << ": " << outcome.err;
    // Parsing and dumping again drops any layout from the output, so only content and key order
    // count. The ordered type matters: plain nlohmann::json sorts its keys and would put
    // "fileEffects" before "textEffects". If a run fails and prints no JSON, parse throws, which
    // ends the test before the remaining cases.
    EXPECT_EQ(nlohmann::ordered_json::parse(outcome.out).dump(), c.json) << c.plugin;
  }
}

TEST(RunCommand, PrintsEffectsForPeople) {
  RunOptions options = example("user/todo-collector");
  options.json = false;
  const Outcome outcome = run(options);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.out.starts_with("== change file \"Todo\", then notify\n# Todo\n\n- [ ] Try"))
      << outcome.out;
  EXPECT_EQ(effectsAsText(Effects{}), "no effects\n");
  // A body gets a closing line feed only if it lacks one: "x" comes out as "x\n", while "body\n"
  // stays as it is and the next head or the end follows directly.
  EXPECT_EQ(effectsAsText(Effects{
                {TextEffect{TextMutation::insert("x")}},
                {FileEffect{FileMutation::create("body\n"), FileChangeCompletion::showFile}}}),
            "== insert text\nx\n== create new file, then showFile\nbody\n");
}

TEST(RunCommand, FailuresExitWithOneAndAnErrorLine) {
  // No note is selected, so the script itself throws. The 5:18 is a place in that example's
  // main.js, and moving the statement there changes this text.
  RunOptions merge = example("user/merge-selected");
  EXPECT_EQ(run(merge).err, "error: main.js:5:18: Error: Select at least one note to merge.\n");
  EXPECT_EQ(run(merge).exitCode, 1);

  RunOptions unknown = example("user/merge-selected");
  unknown.input.selected = {"nope.md"};
  EXPECT_EQ(run(unknown).err,
            "error: --select: no note named \"nope.md\" in " + examples + "/notes\n");

  testsupport::TemporaryFolder plugin;
  plugin.write("manifest.json", "{}");
  plugin.write("main.js", "");
  // No notes folder is set either, yet the error must name the manifest. "{}" is valid JSON
  // without a single field, and only the start of the line is compared, which leaves the wording
  // of the reason free.
  RunOptions broken;
  broken.folder = plugin.path();
  const Outcome outcome = run(broken);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.err.starts_with("error: manifest.json")) << outcome.err;
}

// The notes bound stops a plugin that reads notes, with the bound in the error line, and does
// not touch one that asks for none.
TEST(RunCommand, NotesOverTheBoundFailOnlyThePluginsThatReadThem) {
  RunOptions index = example("builtin/notes-index");
  // The field counts bytes, as the message does, although the command line option it mentions
  // takes MiB.
  index.input.notesBound = 100;
  EXPECT_EQ(run(index).err, "error: the notes in " + examples +
                                "/notes hold more than 100 bytes in all (--notes-limit MIB "
                                "raises the bound)\n");
  EXPECT_EQ(run(index).exitCode, 1);

  RunOptions titleCase = example("builtin/title-case");
  titleCase.input.notesBound = 0;
  titleCase.input.selection = "a title";
  // The second run, in the streamed message, is evaluated only when the check fails.
  EXPECT_EQ(run(titleCase).exitCode, 0) << run(titleCase).err;
}

// Values the tool did not write (a script's message, a rejection reason, a name given on the
// command line) cannot add or break a line: their control characters are escaped.
TEST(RunCommand, ErrorLinesEscapeTheValuesTheyQuote) {
  testsupport::TemporaryFolder plugin;
  // This manifest serves all three cases and asks for the selected notes, which is why the name in
  // the last case is looked up at all.
  plugin.write("manifest.json", R"({"name": "p", "title": "P", "description": "",
    "version": "1.0.0", "releaseDate": "2024-01-01", "appVersion": "1.0.0", "authors": [],
    "input": {"notes": ["selected"], "text": []}, "output": {}, "dependencies": []})");
  struct Case {
    std::string script;
    std::vector<std::string> select;
    std::string err;
  };
  const Case cases[] = {
      {R"(throw new Error("a\nerror: forged\r\u0007"))",
       {},
       "error: main.js:1:16: Error: a\\nerror: forged\\r\\x07\n"},
      {R"(Promise.reject("x\u009b2J\u2028y"))",
       {},
       "error: unhandled promise rejection: x\\u009B2J\\u2028y\n"},
      {"",
       {"a\nerror: b.md"},
       "error: --select: no note named \"a\\nerror: b.md\" in " + examples + "/notes\n"},
  };
  for (const auto& c : cases) {
    plugin.write("main.js", c.script);
    RunOptions options;
    options.folder = plugin.path();
    options.input.notesFolder = examples + "/notes";
    options.input.selected = c.select;
    const Outcome outcome = run(options);
    EXPECT_EQ(outcome.exitCode, 1) << c.script;
    EXPECT_EQ(outcome.err, c.err) << c.script;
  }
}

TEST(RunCommand, TimeoutStopsARunawayPlugin) {
  testsupport::TemporaryFolder plugin;
  plugin.write("manifest.json", R"({"name": "loop", "title": "Loop", "description": "",
    "version": "1.0.0", "releaseDate": "2024-01-01", "appVersion": "1.0.0", "authors": [],
    "input": {"notes": [], "text": []}, "output": {}, "dependencies": []})");
  plugin.write("main.js", "while (true) {}");
  RunOptions options;
  options.folder = plugin.path();
  // The loop never returns by itself, so the run can end only by being stopped. The short limit
  // replaces the default of 10 seconds, and the message must show it as 0.2, not as the 0.200000
  // that std::to_string would give.
  options.timeoutSeconds = 0.2;
  const Outcome outcome = run(options);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "error: the plugin exceeded its time limit of 0.2 seconds\n");
}

}  // namespace
}  // namespace quillantra::tool
