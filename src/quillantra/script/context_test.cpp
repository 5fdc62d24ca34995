// SPDX-License-Identifier: MIT
#include "quillantra/script/context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "quillantra/script/internal/script_testing.h"

namespace quillantra {
namespace {

// Runs small scripts through a context and compares the effects or the error with what is
// expected. Tests that need one run go through runOnce; those about what survives from run to run,
// such as globals, stops and cancels, make a context and execute on it repeatedly. Scripts report
// what they saw by writing output.insert.text, which insertedText reads back as plain text. Fake
// providers and extractors play the host, and some of them call back into a context or signal
// another thread in the middle of a run. The suite is parameterised, and testing::runsIsolated()
// tells whether the scripts run in a separate runner.
QUILLANTRA_SCRIPT_TEST_SUITE(ContextTest);

using ::testing::ElementsAre;
using testing::insertedText;
using testing::insertOutput;
using testing::manifestWith;
using testing::noInput;
using testing::RecordingProvider;
using testing::runOnce;
using testing::scriptSees;
using testing::Selection;
using ::testing::StartsWith;
using testing::TableExtractor;

// Declares no input, so a context made from it asks the provider for nothing; the insert output
// gives scripts a place to report to.
const Manifest insertManifest = manifestWith(noInput(), insertOutput());

// Makes a context in an environment of its own, with an extractor whose table is empty. It returns
// a value, so it cannot use ASSERT: a failure is recorded with EXPECT and null is returned.
std::shared_ptr<ScriptContext> makeContext(
    const Manifest& manifest, std::shared_ptr<InputProvider> provider,
    std::optional<std::chrono::duration<double>> limit = {}) {
  auto environment =
      testing::makeEnvironment(std::move(provider), std::make_shared<TableExtractor>(), limit);
  auto context = environment->scriptContext(manifest);
  EXPECT_TRUE(context);
  return context ? *context : nullptr;
}

// A script that writes nothing is a success with empty effects, not an error.
TEST_P(ContextTest, EmptyScriptYieldsNoEffects) {
  EXPECT_EQ(runOnce(insertManifest, ""), Effects{});
  EXPECT_EQ(runOnce(insertManifest, "  // nothing\n"), Effects{});
}

// The message is the thrown value's own string form, with no prefix: 42 gives "42", and an Error
// gives its name and message.
TEST_P(ContextTest, UncaughtExceptionsFailWithTheirStringForm) {
  struct Case {
    std::string script;
    std::string message;
  };
  // The last three values cannot be converted: a toString that throws, a symbol, and a revoked
  // proxy, whose properties can no longer be read. They share a fixed message, so the run still
  // fails with something to show.
  const Case cases[] = {
      {"throw 'plain text'", "plain text"},
      {"throw 42", "42"},
      {"throw null", "null"},
      {"throw new TypeError('bad type')", "TypeError: bad type"},
      {"undeclared + 1", "ReferenceError: Can't find variable: undeclared"},
      {"output.insert.text = 'never'; let = = 1;", "SyntaxError: Unexpected token '='"},
      {"throw {toString() { throw 1; }}",
       "the script threw a value that cannot be converted to a string"},
      {"throw Symbol('s')", "the script threw a value that cannot be converted to a string"},
      {"const p = Proxy.revocable({}, {}); p.revoke(); throw p.proxy;",
       "the script threw a value that cannot be converted to a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runOnce(insertManifest, c.script), std::unexpected(JavaScriptError{c.message}))
        << c.script;
  }
  // The "+ 1" keeps the call out of tail position, so each level needs its own stack frame until
  // the engine gives up with an exception like any other.
  const auto recursion = runOnce(insertManifest, "function f() { return f() + 1; } f();");
  EXPECT_EQ(recursion,
            std::unexpected(JavaScriptError{"RangeError: Maximum call stack size exceeded."}));
}

// Where an error surfaced, as the engine reports it: the line and column in main.js and the
// stack, innermost frame first. Equality still looks at the message alone.
TEST_P(ContextTest, ErrorsCarryTheirPlaceInMainJs) {
  struct Case {
    std::string name, script, message;
    std::optional<std::int64_t> line, column;
    std::string stackStart;  // empty: no stack
  };
  const Case cases[] = {
      {"syntax error", "let a = 1;\nlet x = ;\n", "SyntaxError: Unexpected token ';'", 2, {}, ""},
      {"thrown error", "\n\n  throw new Error('no');", "Error: no", 3, 18,
       "global code@main.js:3:18"},
      {"reference error", "let a = 1;\nlet b = 2;\n\nlet x = 1 + nope;\n",
       "ReferenceError: Can't find variable: nope", 4, 17, "global code@main.js:4:17"},
      {"three calls deep",
       "function a() { b(); }\nfunction b() { c(); }\nfunction c() {\n  throw new "
       "Error('deep');\n}\na();",
       "Error: deep", 4, 18,
       "c@main.js:4:18\nb@main.js:2:17\na@main.js:1:17\nglobal code@main.js:6:2"},
      {"promise job", "Promise.resolve().then(() => {\n  null.x;\n});",
       "unhandled promise rejection: TypeError: null is not an object (evaluating 'null.x')", 2, 7,
       "@main.js:2:7"},
      {"thrown string", "throw 'plain';", "plain", {}, {}, ""},
  };
  for (const auto& c : cases) {
    const auto result = runOnce(insertManifest, c.script);
    ASSERT_FALSE(result) << c.name;
    const JavaScriptError& error = result.error();
    EXPECT_EQ(error.message, c.message) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_EQ(error.column, c.column) << c.name;
    // The stack must then be absent, which is not the same as present and empty.
    if (c.stackStart.empty()) {
      EXPECT_EQ(error.stack, std::nullopt) << c.name;
    } else {
      // Only the start is compared, so the engine may report further frames after it.
      EXPECT_THAT(error.stack.value_or(""), StartsWith(c.stackStart)) << c.name;
    }
  }
  const JavaScriptError placed("ReferenceError: x", 4, 10, "global code@main.js:4:10");
  EXPECT_EQ(placed.place(), "main.js:4:10");
  EXPECT_EQ(placed.describe(), "JavaScript error: main.js:4:10: ReferenceError: x");
  EXPECT_EQ(JavaScriptError("m", 4, {}, {}).place(), "main.js:4");
  EXPECT_EQ(JavaScriptError{"m"}.describe(), "JavaScript error: m");
  EXPECT_EQ(placed, JavaScriptError{"ReferenceError: x"});
}

// The stray brace comes after the assignment, yet the assignment must not happen: the engine
// parses the whole text before it runs any of it. The second run asks with typeof, which does not
// throw for an undeclared name.
TEST_P(ContextTest, SyntaxErrorRunsNothing) {
  auto context = makeContext(insertManifest, std::make_shared<RecordingProvider>());
  EXPECT_FALSE(context->execute(JavaScript{"var ran = true; }"}));
  EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = typeof ran"})),
            "undefined");
}

// The variable count is 1 after the first run and 2 after the second, so the third run's "selsel2"
// shows that both the variable and the function twice outlived their run.
TEST_P(ContextTest, SecondRunHasFreshOutputSameInputAndTheFirstRunsGlobals) {
  auto provider = std::make_shared<RecordingProvider>();
  provider->selectedText = "sel";
  auto context = makeContext(
      manifestWith(Manifest::Input({}, {Selection::selected}), insertOutput()), provider);
  EXPECT_EQ(
      insertedText(context->execute(JavaScript{"var count = 1; function twice(s) { return s + s; }"
                                               "output.insert.text = input.text.selected;"})),
      "sel");
  EXPECT_EQ(context->execute(JavaScript{"count += 1;"}), Effects{})
      << "the first run's effect does not reappear";
  EXPECT_EQ(insertedText(context->execute(
                JavaScript{"output.insert.text = twice(input.text.selected) + count"})),
            "selsel2");
  // One call for three runs: the input is gathered when the context is made, not when a script
  // runs.
  EXPECT_THAT(provider->calls, ElementsAre("text:selected"));
}

// Whatever is left after removing the listed engine names must be the three installed globals. A
// global that a newer engine brings along fails this test until its name joins the list.
TEST_P(ContextTest, InstallsExactlyThreeGlobals) {
  auto environment = testing::makeEnvironment(std::make_shared<RecordingProvider>(),
                                              std::make_shared<TableExtractor>());
  // The names a bare engine context has, compared with those a run sees.
  auto context = *environment->scriptContext(insertManifest);
  const std::string names = insertedText(context->execute(JavaScript{
      "const builtins = new Set(Object.getOwnPropertyNames(Object.getPrototypeOf(globalThis)));"
      "output.insert.text = Object.getOwnPropertyNames(globalThis).filter(n =>"
      "  !['Object','Function','Array','Number','parseFloat','parseInt','Infinity','NaN',"
      "    'undefined','Boolean','String','Symbol','Date','Promise','RegExp','Error',"
      "    'AggregateError','EvalError','RangeError','ReferenceError','SyntaxError',"
      "    'TypeError','URIError','globalThis','JSON','Math','Intl','ArrayBuffer',"
      "    'Atomics','Uint8Array','Int8Array','Uint16Array','Int16Array','Uint32Array',"
      "    'Int32Array','Float32Array','Float64Array','Uint8ClampedArray','BigUint64Array',"
      "    'BigInt64Array','DataView','Map','BigInt','Set','WeakMap','WeakSet','Proxy',"
      "    'Reflect','FinalizationRegistry','WeakRef','SharedArrayBuffer','decodeURI',"
      "    'decodeURIComponent','encodeURI','encodeURIComponent','escape','unescape','eval',"
      "    'isFinite','isNaN','console','Iterator','Float16Array','queueMicrotask',"
      "    'structuredClone','WebAssembly','SuppressedError','DisposableStack',"
      "    'AsyncDisposableStack'].includes(n)).sort().join(',')"}));
  EXPECT_EQ(names, "input,output,utils");
}

// Effects are read from the collector behind the original output object, so what goes into a
// replacement object is lost without an error.
TEST_P(ContextTest, ReplacedGlobalsAreTheScriptsOwnBusinessAndComeBackNextRun) {
  auto context = makeContext(insertManifest, std::make_shared<RecordingProvider>());
  EXPECT_EQ(context->execute(JavaScript{"output = {insert: {}}; output.insert.text = 'lost';"
                                        "input = 1; utils = 2;"}),
            Effects{});
  // The two typeof results are joined: "object" for input and "function" for the helper, so both
  // globals are back.
  EXPECT_EQ(insertedText(context->execute(
                JavaScript{"output.insert.text = typeof input + typeof utils.extractNoteID"})),
            "objectfunction");
  // A global made unassignable cannot be installed again: the run fails instead of running
  // against the stale object.
  ASSERT_TRUE(context->execute(JavaScript{
      "Object.defineProperty(globalThis, 'output', {value: {insert: {}}, writable: false,"
      "  configurable: false});"}));
  EXPECT_EQ(context->execute(JavaScript{"output.insert.text = 'x'"}),
            std::unexpected(JavaScriptError{
                "the global \"output\" cannot be installed: an earlier run made it unassignable"}));
}

TEST_P(ContextTest, ExtractNoteIDReturnsTheHostsAnswer) {
  auto extractor = std::make_shared<TableExtractor>();
  // The second entry catches a call without an argument, which reaches the host as the text
  // "undefined".
  extractor->ids = {{"202103041230 Shopping.md", "202103041230"}, {"undefined", "from undefined"}};
  // String() makes an undefined answer visible as text; if the run fails instead, the result
  // starts with "error: ", as the cases below expect.
  const auto run = [&](const std::string& expression) {
    return insertedText(runOnce(insertManifest, "output.insert.text = String(" + expression + ")",
                                std::make_shared<RecordingProvider>(), extractor));
  };
  EXPECT_EQ(run("utils.extractNoteID('202103041230 Shopping.md')"), "202103041230");
  EXPECT_EQ(run("utils.extractNoteID('no id') === undefined"), "true");
  EXPECT_EQ(run("utils.extractNoteID()"), "from undefined") << "the argument's string form";
  // The host's C++ exception arrives in the script as a JavaScript Error, which nothing catches
  // here, so it becomes the failure of the run.
  EXPECT_EQ(run("utils.extractNoteID('throw')"),
            "error: Error: the host's note identifier extractor failed: extractor exploded");
  // Called on a foreign `this`, the helper has no host object behind it and must throw.
  EXPECT_THAT(run("utils.extractNoteID.call({}, 'x')"), StartsWith("error: Error: "));
  EXPECT_THAT(run("utils.extractNoteID(Symbol())"), StartsWith("error: TypeError"));
}

TEST_P(ContextTest, ProviderFailuresMeanNoContext) {
  struct Throwing : InputProvider {
    // This one throws a std::exception, whose text ends up in the description; text() throws an
    // int, which has no text to pass on, so its description stops at "failed".
    std::vector<Note> notes(Selection) override { throw std::runtime_error("disk gone"); }
    std::optional<std::string> text(Selection) override { throw 1; }
  };
  auto environment = testing::makeEnvironment(std::make_shared<Throwing>(), nullptr);
  auto noProvider = testing::makeEnvironment(nullptr, nullptr);
  // The kind stays cannotCreateContext; the description keeps what the host said.
  struct Case {
    std::shared_ptr<ScriptEnvironment> environment;
    Manifest::Input input;
    std::string description;
  };
  const std::string prefix =
      "cannotCreateContext: the JavaScript engine could not make a script context: ";
  const Case cases[] = {
      {environment, Manifest::Input({Selection::all}, {}),
       prefix + "the input provider failed: disk gone"},
      {environment, Manifest::Input({}, {Selection::all}), prefix + "the input provider failed"},
      {noProvider, Manifest::Input({}, {Selection::selected}),
       prefix + "the manifest asks for input and the environment has no input provider"},
  };
  for (const Case& c : cases) {
    const auto context = c.environment->scriptContext(manifestWith(c.input, insertOutput()));
    ASSERT_FALSE(context) << c.description;
    // Equality holds although the descriptions differ from case to case, so the text needs a check
    // of its own.
    EXPECT_EQ(context.error(), JavaScriptCoreError::cannotCreateContext());
    EXPECT_EQ(context.error().describe(), c.description);
  }
  // Without declared input the provider is not needed; without an extractor nothing is found.
  auto context = environment->scriptContext(insertManifest);
  ASSERT_TRUE(context);
  EXPECT_EQ(insertedText((*context)->execute(
                JavaScript{"output.insert.text = String(utils.extractNoteID('x'))"})),
            "undefined");
}

// The length 17 is given because a plain C string would end at the U+0000. The script's string is
// three units long (a, U+0000, b), hence "3!"; the byte E9 followed by a line break is not valid
// UTF-8.
TEST_P(ContextTest, ScriptTextIsEvaluatedWhole) {
  // A U+0000 inside a string literal and an ill-formed byte in a comment must not cut the
  // script short or empty it.
  EXPECT_EQ(
      insertedText(runOnce(insertManifest, std::string("const s = 'a\0b';\n", 17) +
                                               "// caf\xE9\noutput.insert.text = s.length + '!';")),
      "3!");
}

// These jobs write the output after the script's last statement is done, so the effects may be
// collected only once the engine has worked through its queue of jobs.
TEST_P(ContextTest, PromiseJobsRunBeforeTheRunEnds) {
  EXPECT_EQ(
      insertedText(runOnce(insertManifest,
                           "Promise.resolve('later').then(v => { output.insert.text = v; });")),
      "later");
  EXPECT_EQ(
      insertedText(runOnce(insertManifest,
                           "(async () => { await null; output.insert.text = 'awaited'; })();")),
      "awaited");
  EXPECT_EQ(insertedText(runOnce(insertManifest,
                                 "Promise.reject(new Error('x')).catch(() => {"
                                 "  output.insert.text = 'handled'; });")),
            "handled");
}

TEST_P(ContextTest, ExceptionsInPromiseJobsFailTheRun) {
  // An exception in a job rejects a promise that nobody handles; the run fails with it and
  // what the script wrote is discarded.
  EXPECT_EQ(runOnce(insertManifest,
                    "output.insert.text = 'early';"
                    "Promise.resolve().then(() => { throw new Error('in a job'); });"),
            std::unexpected(JavaScriptError{"unhandled promise rejection: Error: in a job"}));
  EXPECT_EQ(runOnce(insertManifest, "(async () => { await 0; missing(); })();"),
            std::unexpected(JavaScriptError{
                "unhandled promise rejection: ReferenceError: Can't find variable: missing"}));
  // The reason for a rejection is any value at all, so it needs a fallback text just as a thrown
  // value does.
  EXPECT_EQ(runOnce(insertManifest, "Promise.reject(Symbol('s'));"),
            std::unexpected(JavaScriptError{
                "unhandled promise rejection: a value that cannot be converted to a string"}));
  // A rejection handled in a later job is no failure.
  EXPECT_EQ(
      runOnce(insertManifest,
              "const p = Promise.reject(1); Promise.resolve().then(() => p.catch(() => {}));"),
      Effects{});
}

TEST_P(ContextTest, TimeLimitStopsRunawayScriptsAndTheContextKeepsWorking) {
  using std::chrono::duration;
  // The limit of 0.1 seconds applies to each run afresh, which is why a context can be stopped and
  // used again below.
  auto context =
      makeContext(insertManifest, std::make_shared<RecordingProvider>(), duration<double>(0.1));
  const JavaScriptError exceeded{"the plugin exceeded its time limit of 0.1 seconds"};
  // What was written before the loop is lost: a stopped run yields an error and no partial
  // effects.
  EXPECT_EQ(context->execute(JavaScript{"output.insert.text = 'x'; while (true) {}"}),
            std::unexpected(exceeded));
  EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = 'after'"})), "after");
  EXPECT_EQ(context->execute(JavaScript{"for (;;) {}"}), std::unexpected(exceeded))
      << "the limit holds for every run, not only the first";
  // A stop inside a job leaves the engine's termination pending. The next execute is on the same
  // context, and would fail with some other error if that termination were not absorbed first.
  EXPECT_EQ(context->execute(JavaScript{"Promise.resolve().then(() => { while (true) {} });"}),
            std::unexpected(exceeded))
      << "a job is bounded too";
  // Here the script itself ends at once, and the loop starts only when the thrown value is turned
  // into a string.
  EXPECT_EQ(context->execute(JavaScript{"throw {toString() { while (true) {} }}"}),
            std::unexpected(exceeded))
      << "so is turning the exception into text";
  // Without a limit, behaviour is unchanged; a zero limit means none.
  auto unlimited =
      makeContext(insertManifest, std::make_shared<RecordingProvider>(), duration<double>(0));
  EXPECT_EQ(insertedText(unlimited->execute(
                JavaScript{"let i = 0; while (i < 1e7) i++; output.insert.text = String(i)"})),
            "10000000");
}

// Each job here (some 60 ms of work on a desktop processor) runs past the engine's 10 ms watch
// but within the limit: what stops the run is the CPU time of the run as a whole, counted
// across its jobs. (The work in each job writes a global, so that no compiler drops it.)
TEST_P(ContextTest, TimeLimitCountsTheWholeRunAcrossItsPromiseJobs) {
  const std::string work = "for (let i = 0; i < 2e6; i++) globalThis.sum = (sum + i) % 7;";
  // Three ways to keep a run going through jobs: a function that queues itself again, an await in
  // an endless loop, and a thenable that resolves to itself, for which the engine queues another
  // call of then.
  const std::string forms[] = {
      "var sum = 0; function f() { " + work + " Promise.resolve().then(f); } f();",
      "var sum = 0; (async () => { for (;;) { " + work + " await null; } })();",
      "var sum = 0; const t = {then(resolve) { " + work + " resolve(t); }}; Promise.resolve(t);",
  };
  for (const std::string& form : forms) {
    // At some 60 ms a job, 0.5 seconds are used up after eight or nine jobs. A limit counted per
    // job would never be reached.
    auto context = makeContext(insertManifest, std::make_shared<RecordingProvider>(),
                               std::chrono::duration<double>(0.5));
    EXPECT_EQ(context->execute(JavaScript{form}),
              std::unexpected(JavaScriptError{"the plugin exceeded its time limit of 0.5 seconds"}))
        << form;
  }
}

using Signalling = testing::SignallingExtractor;

// A cancel from another thread ends a run wherever the script is spinning, takes nothing the
// script wrote with it, and leaves the context usable.
TEST_P(ContextTest, CancelEndsTheRunAndTheContextKeepsWorking) {
  // Each script calls the extractor first, which signals that the run has begun, and then spins in
  // a different place: the script body, a promise job, or the conversion of a thrown value.
  std::vector<std::string> scripts = {
      "output.insert.text = 'lost'; utils.extractNoteID(''); while (true) {}",
      "utils.extractNoteID(''); Promise.resolve().then(() => { while (true) {} });",
      "utils.extractNoteID(''); throw {toString() { while (true) {} }}",
  };
  // A chain of short jobs is beyond the engine's watch in process; a runner is stopped.
  if (testing::runsIsolated()) {
    scripts.push_back("utils.extractNoteID(''); function f() { Promise.resolve().then(f); } f();");
  }
  for (const std::string& script : scripts) {
    auto extractor = std::make_shared<Signalling>();
    auto context = *testing::makeEnvironment(std::make_shared<RecordingProvider>(), extractor)
                        ->scriptContext(insertManifest);
    // Waits for the extractor's signal, so that the cancel meets a run in progress. An earlier one
    // would end the run as it starts, which is the separate case further down.
    std::thread canceller([&] {
      while (!extractor->running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      context->cancel();
    });
    const auto result = context->execute(JavaScript{script});
    // Joined before the next execute: the thread refers to this pass's extractor and context, and
    // a cancel still on its way would end the wrong run.
    canceller.join();
    EXPECT_EQ(result, std::unexpected(JavaScriptError{"the run was cancelled"})) << script;
    EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = 'again'"})), "again")
        << script;
  }

  // A cancel that comes before the run ends that run, and only that one.
  auto context = makeContext(insertManifest, std::make_shared<RecordingProvider>());
  // With no run in progress the request stays set until the next execute takes it and clears it,
  // so the run after that one is normal again.
  context->cancel();
  EXPECT_EQ(context->execute(JavaScript{"while (true) {}"}),
            std::unexpected(JavaScriptError{"the run was cancelled"}));
  EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = 'last'"})), "last");
}

// A run of another context that a host callback makes in the middle of a run leaves the
// outer run bounded by its own time limit.
TEST_P(ContextTest, TimeLimitStillHoldsAfterANestedRun) {
  // An extractor that runs a script on a second context while the first one waits for its answer.
  struct Nesting : ExtractsNoteID {
    std::shared_ptr<ScriptContext> other;
    std::optional<std::string> extractNoteID(const std::string&) override {
      return insertedText(other->execute(JavaScript{"output.insert.text = 'inner'"}));
    }
  };
  auto extractor = std::make_shared<Nesting>();
  // Both contexts come from one environment, so they share its limit and this extractor.
  auto environment = testing::makeEnvironment(std::make_shared<RecordingProvider>(), extractor,
                                              std::chrono::duration<double>(0.1));
  auto context = *environment->scriptContext(insertManifest);
  extractor->other = *environment->scriptContext(insertManifest);
  // The inner run's answer is checked first: had it failed, the script would end with "no inner
  // run" instead of a time limit error, and the test would not pass by accident.
  EXPECT_EQ(context->execute(JavaScript{
                "if (utils.extractNoteID('') !== 'inner') throw 'no inner run'; while (true) {}"}),
            std::unexpected(JavaScriptError{"the plugin exceeded its time limit of 0.1 seconds"}));
  // Drops the inner context by hand, since the extractor would otherwise keep it alive as long as
  // it lives itself.
  extractor->other.reset();
}

TEST_P(ContextTest, TimeLimitAlsoBoundsCodeLeftBehindThatRunsWhileARunIsPrepared) {
  auto provider = std::make_shared<RecordingProvider>();
  // With one note the input has a "notes" property to set, and that is what the planted setter
  // waits for.
  provider->allNotes = {Note{"/n", "n", "c"}};
  auto context = makeContext(manifestWith(Manifest::Input({Selection::all}, {}), insertOutput()),
                             provider, std::chrono::duration<double>(0.1));
  // Building the next run's input object sets "notes", and would call this setter.
  ASSERT_TRUE(context->execute(JavaScript{
      "Object.defineProperty(Object.prototype, 'notes', {set(v) { while (true) {} }});"}));
  EXPECT_EQ(context->execute(JavaScript{"output.insert.text = 'x'"}),
            std::unexpected(JavaScriptError{"the plugin exceeded its time limit of 0.1 seconds"}));
}

// Optimised code that was stopped at the limit once used to run unbounded the next time:
// the engine converts a thrown value itself while reporting it, so a looping toString ran
// twice, and a function left in the context ran again in the next run. Each case runs many
// times, since the misses came and went with the engine's compilation timing.
TEST_P(ContextTest, TimeLimitStopsRunawayCodeEveryTimeItRuns) {
  struct Case {
    std::string setup;  // run once first, within the limit
    std::string runaway;
    int runs;
  };
  // The run counts also set the cost: 50 runs plus five times 20, at 0.02 seconds each, spin for
  // at least 3 seconds in total.
  const Case cases[] = {
      {"", "throw {toString() { while (true) {} }}", 50},
      {"function spin() { while (true) {} }", "spin()", 20},
      {"", "Promise.reject({toString() { while (true) {} }})", 20},
      {"", "Promise.resolve().then(() => { while (true) {} })", 20},
      {"globalThis.spin = function () { for (;;) {} };", "spin.call()", 20},
      // Installing the globals reads "input" back: a getter left on it runs then.
      {"Object.defineProperty(globalThis, 'input', {get() { while (true) {} },"
       " set(v) {}, configurable: true});",
       "", 20},
  };
  const JavaScriptError exceeded{"the plugin exceeded its time limit of 0.02 seconds"};
  for (const Case& c : cases) {
    // One context serves all runs of a case, so that functions left behind by the setup, and code
    // the engine has already optimised, carry over from run to run.
    auto context = makeContext(insertManifest, std::make_shared<RecordingProvider>(),
                               std::chrono::duration<double>(0.02));
    // If the setup failed, the runs after it would test something else, so the test stops here.
    if (!c.setup.empty()) {
      ASSERT_TRUE(context->execute(JavaScript{c.setup})) << c.setup;
    }
    for (int run = 0; run < c.runs; ++run) {
      // Stops at the first miss and names the run, since a miss may show up only after many good
      // runs.
      ASSERT_EQ(context->execute(JavaScript{c.runaway}), std::unexpected(exceeded))
          << c.setup << c.runaway << " (run " << run + 1 << ")";
    }
  }
}

// Runs `body` on a thread with a stack of `bytes`.
void onSmallStack(std::size_t bytes, void (*body)(void*), void* argument) {
  // A thread's start function gets a single pointer, so the body and its argument travel together.
  // The struct lives on this function's stack, which is enough because the thread is joined before
  // the function returns.
  struct Call {
    void (*body)(void*);
    void* argument;
  } call{body, argument};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  // A failed ASSERT leaves only this function, not the test that called it, so the caller has to
  // check for itself that the body ran.
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* c) -> void* {
                  auto* call = static_cast<Call*>(c);
                  call->body(call->argument);
                  return nullptr;
                },
                &call),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST_P(ContextTest, RunThatCouldNotRunIsNoSuccess) {
  auto context = makeContext(insertManifest, std::make_shared<RecordingProvider>());
  // The outer optional stays empty until the thread has stored an outcome, which tells "never ran"
  // from "ran and failed".
  struct Probe {
    ScriptContext* context;
    std::optional<std::expected<Effects, JavaScriptError>> result;
  } probe{context.get(), std::nullopt};
  // The body is a lambda without captures, because only such a lambda converts to a plain function
  // pointer; what it needs comes through the probe.
  onSmallStack(
      128 * 1024,
      [](void* p) {
        auto* probe = static_cast<Probe*>(p);
        probe->result = probe->context->execute(JavaScript{"output.insert.text = 'ran'"});
      },
      &probe);
  // Empty if the thread could not be started.
  ASSERT_TRUE(probe.result);
  // Either the engine managed on the small stack, or the run says it failed.
  if (*probe.result) {
    EXPECT_EQ(insertedText(*probe.result), "ran");
  } else {
    // The engine may fail here in more than one way, so only the presence of a message is asked
    // for, not its wording.
    EXPECT_FALSE(probe.result->error().message.empty());
  }
}

// The text is 200 * 1024 * 1024 = 209,715,200 letters, each one byte in UTF-8, so the size in
// bytes must equal the count the script asked for.
TEST_P(ContextTest, HugeStringsArriveWhole) {
  const auto result =
      runOnce(insertManifest, "output.insert.text = 'x'.repeat(200 * 1024 * 1024);");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->textEffects.at(0).mutation.text().size(), 200u * 1024 * 1024);
}

// The inner execute is refused by its check of the running thread, before it takes a lock. Without
// that check it would wait for the run mutex that its own thread already holds.
TEST_P(ContextTest, ReentrantRunOnTheSameContextFails) {
  struct Reentering : ExtractsNoteID {
    std::shared_ptr<ScriptContext> context;
    std::optional<std::string> extractNoteID(const std::string&) override {
      auto inner = context->execute(JavaScript{"1"});
      // The inner error's message is handed back as the note identifier, so the outer run, which
      // succeeds, carries it out through its output.
      return inner ? "ran" : inner.error().message;
    }
  };
  auto extractor = std::make_shared<Reentering>();
  auto environment = testing::makeEnvironment(nullptr, extractor);
  auto context = *environment->scriptContext(insertManifest);
  extractor->context = context;
  EXPECT_EQ(
      insertedText(context->execute(JavaScript{"output.insert.text = utils.extractNoteID('')"})),
      "the plugin's context is already running a script");
  // The extractor holds the very context that calls it; letting go here makes sure that neither
  // keeps the other alive after the test.
  extractor->context.reset();
}

}  // namespace
}  // namespace quillantra
