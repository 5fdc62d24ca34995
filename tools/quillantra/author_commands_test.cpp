// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "new_plugin.h"
#include "plugin_test_cases.h"
#include "plugin_types.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/script/syntax_check.h"
#include "run_command.h"
#include "support/temporary_folder.h"

namespace quillantra::tool {
namespace {

// The macro has to expand to a string literal, as it is joined to the next one at compile time.
const std::string examples = QUILLANTRA_SOURCE_DIR "/examples";

// Every combination of reads and mays makes a plugin that loads, parses, warns of nothing and
// runs against the example notes, writing exactly the outputs it declares.
TEST(NewPlugin, EveryCombinationLoadsAndRuns) {
  // The position in this list is the bit number in the mask below: mask 5 (binary 0101) declares
  // notes:selected and text:selected.
  const std::vector<std::string> allReads = {"notes:selected", "notes:all", "text:selected",
                                             "text:all"};
  // No row holds both new-file and change-file, which writeNewPlugin refuses. The count of file
  // effects further down relies on this too.
  const std::vector<std::vector<std::string>> allMays = {
      {}, {"insert-text"}, {"new-file"}, {"change-file:Todo"},
      {"insert-text", "new-file"}, {"change-file:Todo", "insert-text"}};
  testsupport::TemporaryFolder folder;
  int n = 0;
  // 16 masks by 6 rows of mays make 96 plugins, each in its own folder, as writeNewPlugin refuses
  // a folder that is not empty.
  for (unsigned mask = 0; mask < 16; ++mask) {
    for (const auto& mays : allMays) {
      NewPluginOptions options;
      // n goes up here, so the name and title are one ahead of the folder: folder p0 holds
      // org.example.p1. The quotes in the title check that it is escaped in the files written.
      options.folder = folder.pathOf("p" + std::to_string(n++));
      options.name = "org.example.p" + std::to_string(n);
      options.title = "Plugin \"" + std::to_string(n) + "\"";
      for (unsigned bit = 0; bit < 4; ++bit) {
        if (mask & (1u << bit)) options.reads.push_back(allReads[bit]);
      }
      options.mays = mays;
      options.completion = "notify";
      const std::string what = options.folder;
      ASSERT_TRUE(writeNewPlugin(options)) << what;
      const auto plugin = Plugin::load(Folder::atPath(options.folder));
      ASSERT_TRUE(plugin) << what << ": " << plugin.error().describe();
      EXPECT_TRUE(checkSyntax(plugin->javaScript())) << what;

      // The input offers notes, a current note and selected text for every mask, so the same run
      // serves a plugin whichever reads it declares.
      RunOptions run;
      run.folder = options.folder;
      run.input.notesFolder = examples + "/notes";
      run.input.selected = {"Inbox.txt"};
      run.input.currentNote = "Todo.md";
      run.input.selection = "some text";
      const PluginRun result = executePlugin(run);
      // A failure to run at all and an error from the script are reported apart. Both are ruled
      // out before the result is dereferenced.
      ASSERT_FALSE(result.failure) << what << ": " << *result.failure;
      ASSERT_TRUE(result.result) << what << ": " << result.result.error().describe();
      EXPECT_TRUE(result.manifestWarnings.empty()) << what;
      EXPECT_TRUE(result.diagnostics.warnings.empty()) << what;
      const bool insert = std::find(mays.begin(), mays.end(), "insert-text") != mays.end();
      EXPECT_EQ(result.result->textEffects.size(), insert ? 1u : 0u) << what;
      // Whatever is left after insert-text must be a file effect: {"insert-text", "new-file"} has
      // 2 > 1, {"insert-text"} alone has 1 > 1 and expects none.
      const bool file = mays.size() > (insert ? 1u : 0u);
      // This has to be an ASSERT, as element 0 is read next.
      ASSERT_EQ(result.result->fileEffects.size(), file ? 1u : 0u) << what;
      if (file) {
        EXPECT_EQ(result.result->fileEffects[0].completion, FileChangeCompletion::notify);
      }
    }
  }
}

TEST(NewPlugin, RefusesWhatCannotBeDeclared) {
  testsupport::TemporaryFolder folder;
  // Writing a file inside makes "taken" an existing folder with content, which the last case
  // needs.
  folder.write("taken/file", "x");
  struct Case {
    std::vector<std::string> reads, mays;
    std::string folder, error;
  };
  const Case cases[] = {
      {{"notes:some"}, {}, "a",
       "--reads: \"notes:some\" is not one of notes:selected, notes:all, text:selected, text:all"},
      {{}, {"new-file", "change-file:X"}, "b",
       "--may: a plugin may create a new file or change one file, not both"},
      {{}, {"change-file:"}, "c",
       "--may: \"change-file:\" is not one of insert-text, new-file, change-file:NAME"},
      {{}, {}, "taken", folder.pathOf("taken") + ": already exists and is not empty"},
  };
  for (const auto& c : cases) {
    // The values are positional, so they follow the order of the struct's members: folder, name,
    // title, reads, mays. The completion is not given and keeps its default.
    NewPluginOptions options{folder.pathOf(c.folder), "id", "T", c.reads, c.mays};
    const auto written = writeNewPlugin(options);
    ASSERT_FALSE(written) << c.error;
    EXPECT_EQ(written.error(), c.error);
  }
}

// The declaration file follows the manifest: the compiler refuses a script that uses an
// output or input the manifest does not declare, and accepts one that keeps to it.
TEST(PluginTypes, TheCompilerHoldsScriptsToTheirManifest) {
  // The shell's lookup ends with status 0 only when tsc is on the path. Without the compiler there
  // is nothing to compare, so the test is skipped rather than failed.
  if (std::system("command -v tsc >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "tsc is not installed (Debian package node-typescript)";
  }
  testsupport::TemporaryFolder folder;
  struct Case {
    std::vector<std::string> reads, mays;
    std::string body;
    bool accepted;
  };
  // Each refused body breaks one rule: reading an undeclared input, writing an undeclared output,
  // or, in the last, reading text.selected where only text.all is declared.
  const Case cases[] = {
      {{"notes:selected"}, {"insert-text"},
       "output.insert.text = input.notes.selected.map(n => n.filename).join(', ');\n"
       "console.log(utils.extractNoteID('202103041230 x'));\n",
       true},
      {{"notes:selected"}, {"insert-text"}, "output.insert.text = String(input.notes.all);\n",
       false},
      {{"notes:selected"}, {"insert-text"}, "output.newFile.content = 'x';\n", false},
      {{"text:all"}, {"change-file:Todo"},
       "output.changeFile.content = (input.text.all ?? '') + output.changeFile.filename;\n", true},
      {{"text:all"}, {"change-file:Todo"}, "output.insert.text = 'x';\n", false},
      {{"text:all"}, {"change-file:Todo"}, "output.changeFile.content = input.text.selected;\n",
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    NewPluginOptions options{folder.pathOf("p" + std::to_string(n++)), "id", "T", c.reads, c.mays};
    ASSERT_TRUE(writeNewPlugin(options));
    // The generated script is replaced by the case's body under a reference to the types. The test
    // writes no types itself, so it depends on writeNewPlugin having put them beside the folder,
    // as ../p0.d.ts seen from p0/main.js.
    const std::string script = options.folder + "/main.js";
    std::ofstream(script) << "// @ts-check\n/// <reference path=\"../" +
                                 folderNameOf(options.folder) + ".d.ts\" />\n" + c.body;
    // The compiler's messages go to a log beside the plugin folder, and only its exit status is
    // compared. The stream above was a temporary, closed at the end of its statement, so the
    // script is fully on disk by now.
    const std::string command = "tsc --noEmit --allowJs --checkJs --lib es2022 '" + script +
                                "' >'" + options.folder + ".log' 2>&1";
    EXPECT_EQ(std::system(command.c_str()) == 0, c.accepted) << c.body;
  }
}

TEST(PluginTestCases, PassingAndFailingCasesAreCounted) {
  testsupport::TemporaryFolder folder;
  folder.write("cases.json", "");
  // "one two three" has 3 words and meets the pattern. "one" has 1 word and 3 characters, so the
  // second case fails on the word count alone. The third has no note and its insert text matches,
  // leaving only the two file expectations to fail.
  const auto cases = parseTestCases(R"([
    {"name": "counts words", "note": "a.md", "notes": {"a.md": "one two three"},
     "expect": {"insert": {"matches": "^3 words"}}},
    {"name": "wrong count", "note": "a.md", "notes": {"a.md": "one"},
     "expect": {"insert": "5 words, 3 characters"}},
    {"name": "no file effect expected", "expect": {"insert": "0 words, 0 characters",
     "create": "x", "completion": "notify"}}
  ])");
  ASSERT_TRUE(cases) << cases.error();
  std::ostringstream out, err;
  // One failing case is enough for exit code 1, yet the later cases still run and are counted.
  EXPECT_EQ(runTestCases(examples + "/plugins/builtin/word-count", *cases, out, err), 1);
  EXPECT_EQ(out.str(),
            "PASS counts words\n"
            "FAIL wrong count\n"
            "    insert: expected \"5 words, 3 characters\", got \"1 words, 3 characters\"\n"
            "FAIL no file effect expected\n"
            "    create: expected, but the run gave none\n"
            "    completion: expected \"notify\", got no file effect\n"
            "1 passed, 2 failed\n");
}

TEST(PluginTestCases, ABadCasesFileSaysWhere) {
  // Cases are numbered from 0: in the third row the first case is sound and the second has no
  // name, hence "case 1".
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "must be a JSON array of cases"},
      {"[{", "not valid JSON"},
      {R"([{"name": "a", "expect": {}}, {"expect": {}}])", "case 1: name: a string is required"},
      {R"([{"name": "a", "expect": {"insrt": "x"}}])",
       "case 0: expect: \"insrt\" is not one of insert, create, change, completion, error"},
      {R"([{"name": "a", "expect": {"insert": {"matches": "("}}}])",
       "case 0: expect.insert: not a regular expression: "},
      {R"([{"name": "a", "notes": {"../x.md": ""}, "expect": {}}])",
       "case 0: notes: \"../x.md\" is no file name"},
  };
  for (const auto& [text, error] : cases) {
    const auto parsed = parseTestCases(text);
    ASSERT_FALSE(parsed) << text;
    // Only the start is compared, as a parser's or regular expression library's own wording may
    // follow it.
    EXPECT_THAT(parsed.error(), ::testing::StartsWith(error)) << text;
  }
}

}  // namespace
}  // namespace quillantra::tool
