// SPDX-License-Identifier: MIT
#include "quillantra/script/run_diagnostics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillantra/script/internal/diagnostics_recorder.h"
#include "quillantra/script/internal/script_testing.h"

namespace quillantra {
namespace {

// Checks what one script run hands to a diagnostics sink: its console lines with their levels, and
// its warnings about writes that change nothing. Most cases go through runWithSink, which builds a
// fresh environment around a KeepingSink, executes the script once and returns the run's result
// beside the recorded diagnostics. The tests then compare the two, because a run can succeed and
// still warn, or fail and still have console lines. The remaining checks cover the cutting of long
// texts, the raw names of the levels and the console without a sink.
QUILLANTRA_SCRIPT_TEST_SUITE(RunDiagnosticsTest);

using ::testing::ElementsAre;
using testing::insertedText;
using testing::manifestWith;
using testing::noInput;

// Keeps every run's diagnostics.
class KeepingSink : public DiagnosticsSink {
 public:
  // One entry for each receive call, in order of arrival, so the size also shows whether a run
  // reported exactly once.
  std::vector<RunDiagnostics> runs;
  void receive(const RunDiagnostics& diagnostics) override { runs.push_back(diagnostics); }
};

struct ScriptRun {
  std::expected<Effects, JavaScriptError> result;
  std::vector<RunDiagnostics> diagnostics;
};

// The sink is shared with the environment, and its records are copied out after execute has
// returned, so the result stays usable once sink, context and environment are gone. A failed
// context is reported as a test failure and returned as an error with no diagnostics, which keeps
// the dereference below valid.
ScriptRun runWithSink(const Manifest& manifest, const std::string& code) {
  auto sink = std::make_shared<KeepingSink>();
  auto environment = testing::makeEnvironment(std::make_shared<testing::RecordingProvider>(),
                                              std::make_shared<testing::TableExtractor>(), {},
                                              sink);
  auto context = environment->scriptContext(manifest);
  EXPECT_TRUE(context);
  if (!context) return {std::unexpected(JavaScriptError{"no context"}), {}};
  auto result = (*context)->execute(JavaScript{code});
  return {std::move(result), sink->runs};
}

const Manifest insertManifest = manifestWith(noInput(), testing::insertOutput());
// Declares a new file but no inserted text, so a write to output.insert meets an undeclared
// output.
const Manifest newFileManifest =
    manifestWith(noInput(), testing::newFileOutput(FileChangeCompletion::showFile));

TEST_P(RunDiagnosticsTest, ConsoleGoesToTheSinkWithItsLevel) {
  // Arguments are joined by single spaces. A top-level string appears bare, while arrays and
  // objects appear as JSON, so 'a' gives a but [1, 'b'] gives [1,"b"]. An Error shows its name and
  // message.
  const ScriptRun run = runWithSink(insertManifest,
                                    "console.log('a', 1, [1, 'b'], {k: true}, null, undefined);"
                                    "console.info(new Error('e')); console.warn('w');"
                                    "console.error('x'); console.debug(Symbol('s'));"
                                    "output.insert.text = 'done';");
  EXPECT_EQ(insertedText(run.result), "done");
  // An assertion rather than an expectation, since indexing entry 0 of an empty vector below would
  // be undefined.
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_THAT(
      run.diagnostics[0].console,
      ElementsAre(ConsoleLine{ConsoleLevel::log, "a 1 [1,\"b\"] {\"k\":true} null undefined"},
                  ConsoleLine{ConsoleLevel::info, "Error: e"}, ConsoleLine{ConsoleLevel::warn, "w"},
                  ConsoleLine{ConsoleLevel::error, "x"},
                  ConsoleLine{ConsoleLevel::debug, "Symbol()"}));
  EXPECT_TRUE(run.diagnostics[0].warnings.empty());
}

TEST_P(RunDiagnosticsTest, AFailedRunStillHandsOverItsConsole) {
  // The line logged before the throw must survive although the run itself returns an error.
  const ScriptRun run = runWithSink(insertManifest, "console.log('before'); throw new Error('x');");
  EXPECT_FALSE(run.result);
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_THAT(run.diagnostics[0].console, ElementsAre(ConsoleLine{ConsoleLevel::log, "before"}));
}

TEST_P(RunDiagnosticsTest, WithoutASinkTheConsoleIsTheEnginesOwn) {
  // Nothing is installed: console.log is the engine's function and prints nowhere we see.
  EXPECT_EQ(testing::scriptSees("typeof console.log + ' ' + console.log.name"), "function log");
  // Calling console.log must also be harmless without a sink: the statement after it still takes
  // effect.
  EXPECT_EQ(
      insertedText(testing::runOnce(insertManifest, "console.log('x'); output.insert.text = 'ok'")),
      "ok");
}

TEST_P(RunDiagnosticsTest, ConsoleOutputIsBounded) {
  // A line past 16 KiB is cut with "…"; past 1 MiB in all, one closing line ends the output.
  const ScriptRun run = runWithSink(insertManifest,
                                    "console.log('é'.repeat(9000));"
                                    "for (let i = 0; i < 200; ++i) console.log('x'.repeat(8000));");
  // The first line is 9000 two-byte characters, 18000 bytes against a limit of 16384. The loop
  // then offers 200 × 8000 = 1600000 bytes, more than the 1048576 allowed for the whole run, so
  // both limits are reached.
  ASSERT_EQ(run.diagnostics.size(), 1u);
  const auto& console = run.diagnostics[0].console;
  ASSERT_GE(console.size(), 2u);
  EXPECT_LE(console[0].text.size(), RunDiagnostics::kConsoleLineBytes);
  // A whole "é" before the ellipsis shows that the cut fell between characters, not inside one.
  EXPECT_TRUE(console[0].text.ends_with("é…"));
  EXPECT_EQ(console.back(), (ConsoleLine{ConsoleLevel::warn, "further console output dropped"}));
  std::size_t total = 0;
  for (const auto& line : console) total += line.text.size();
  // The extra 64 bytes leave room for the closing line, whose text is 30 bytes long.
  EXPECT_LE(total, RunDiagnostics::kConsoleRunBytes + 64);
  // A text that fits exactly is left alone. The ellipsis counts towards the limit and takes 3
  // bytes in UTF-8, so a limit of 4 leaves one byte of "abcdef".
  EXPECT_EQ(cutToBytes("abc", 3), "abc");
  EXPECT_EQ(cutToBytes("abcdef", 4), "a…");
}

// Writes that the engine accepts and that never become an effect.
TEST_P(RunDiagnosticsTest, WritesWithoutEffectAreWarnedOf) {
  struct Case {
    const Manifest* manifest;
    std::string script;
    std::vector<std::string> warnings;
  };
  // In order: a repeated write to one wrong name warns once; replacing the whole output.insert
  // object warns and names the member to set; two different mistakes give two warnings in script
  // order, the second for an undeclared output; an unknown member directly on output gives none.
  const Case cases[] = {
      {&insertManifest,
       "output.insert.txt = 'a'; output.insert.txt = 'b';",
       {"output.insert.txt = … has no effect; only output.insert.text is read"}},
      {&insertManifest,
       "output.insert = {text: 'a'};",
       {"output.insert = … has no effect: output.insert cannot be replaced; set "
        "output.insert.text instead"}},
      {&newFileManifest,
       "output.newFile.contents = 'a'; output.insert = 'b';",
       {"output.newFile.contents = … has no effect; only output.newFile.content is read",
        "output.insert = … has no effect: output.insert cannot be replaced; the manifest "
        "declares no such output"}},
      {&insertManifest, "output.insert.text = 'fine'; output.extra = 1;", {}},
  };
  for (const auto& c : cases) {
    const ScriptRun run = runWithSink(*c.manifest, c.script);
    // A write without effect is not an error, so the run must still succeed.
    EXPECT_TRUE(run.result) << c.script;
    ASSERT_EQ(run.diagnostics.size(), 1u);
    EXPECT_EQ(run.diagnostics[0].warnings, c.warnings) << c.script;
  }
  // Strict mode too drops the assignment to the engine's read-only native member silently.
  const ScriptRun strict = runWithSink(insertManifest, "'use strict'; output.insert = {};");
  EXPECT_TRUE(strict.result);
  ASSERT_EQ(strict.diagnostics.size(), 1u);
  EXPECT_EQ(strict.diagnostics[0].warnings.size(), 1u);
  EXPECT_EQ(insertedText(runWithSink(insertManifest, "output.insert.text = 'kept'").result),
            "kept");
}

// The script chooses the property name; the warning quotes at most kWarningNameBytes of it.
TEST_P(RunDiagnosticsTest, ALongPropertyNameIsCutInItsWarning) {
  // The expected texts below are worked out by hand for a limit of 64; another limit must stop the
  // build here, not fail the cases obscurely.
  static_assert(RunDiagnostics::kWarningNameBytes == 64);
  struct Case {
    std::string script;
    std::string quoted;
  };
  const std::string longest(64, 'a');
  // A name of 64 bytes is quoted whole. One of 65 keeps 64 - 3 = 61 bytes and gains the 3-byte
  // ellipsis. For 40 "é", 80 bytes, 61 is not a character boundary, so 30 of them, 60 bytes,
  // remain.
  const Case cases[] = {
      {"output.insert['" + longest + "'] = 1;", longest},
      {"output.insert['" + longest + "b'] = 1;", std::string(61, 'a') + "…"},
      // Cut before a character, never inside one: 30 two-byte "é" and the ellipsis.
      {"output.insert['é'.repeat(40)] = 1;",
       [] {
         std::string s;
         for (int i = 0; i < 30; ++i) s += "é";
         return s + "…";
       }()},
      {"output.insert['n'.repeat(1 << 20)] = 1;", std::string(61, 'n') + "…"},
  };
  for (const auto& c : cases) {
    // The valid write appended here shows that a long bad name does not disturb the effect of a
    // good one.
    const ScriptRun run = runWithSink(insertManifest, c.script + "output.insert.text = 'x';");
    EXPECT_EQ(insertedText(run.result), "x");
    ASSERT_EQ(run.diagnostics.size(), 1u);
    EXPECT_THAT(run.diagnostics[0].warnings,
                ElementsAre("output.insert." + c.quoted +
                            " = … has no effect; only output.insert.text is read"))
        << c.script.substr(0, 80);
  }
}

TEST_P(RunDiagnosticsTest, ConsoleLevelsHaveRawTexts) {
  for (ConsoleLevel level : {ConsoleLevel::log, ConsoleLevel::info, ConsoleLevel::warn,
                             ConsoleLevel::error, ConsoleLevel::debug}) {
    // Each level must survive the trip to text and back; the lookup is case-sensitive, so "LOG"
    // below finds nothing.
    EXPECT_EQ(consoleLevelFromRawValue(rawValue(level)), level);
  }
  EXPECT_EQ(consoleLevelFromRawValue("LOG"), std::nullopt);
}

}  // namespace
}  // namespace quillantra
