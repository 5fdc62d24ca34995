// SPDX-License-Identifier: MIT
#include "quillantra/isolation/isolated_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "quillantra/isolation/internal/channel_messages.h"
#include "quillantra/isolation/internal/isolation_testing.h"
#include "quillantra/script/environment.h"
#include "quillantra/script/internal/script_testing.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

using std::chrono::duration;
using testing::insertedText;
using testing::insertOutput;
using ::testing::IsEmpty;
using testing::manifestWith;
using testing::noInput;
using testing::RecordingProvider;
using testing::Selection;
using ::testing::StartsWith;
using testing::TableExtractor;

// The plainest run there is: nothing is asked of the provider, and the one declared effect is
// inserted text. Tests whose subject is the runner rather than the input or the output share it.
const Manifest insertManifest = manifestWith(noInput(), insertOutput());

// Makes an environment for a test, filling in a TableExtractor when no extractor is given. A
// failing make is recorded as a test failure with its description and gives nullptr, so callers
// that dereference the result at once count on make having succeeded.
std::shared_ptr<IsolatedEnvironment> isolated(IsolationLimits limits = {},
                                              RunnerOptions options = {},
                                              std::shared_ptr<ExtractsNoteID> extractor = nullptr,
                                              std::shared_ptr<DiagnosticsSink> sink = nullptr) {
  auto environment = IsolatedEnvironment::make(
      std::make_shared<RecordingProvider>(),
      extractor ? extractor : std::make_shared<TableExtractor>(), limits, options, std::move(sink));
  EXPECT_TRUE(environment) << environment.error().describe();
  return environment ? *environment : nullptr;
}

// Sets the wall clock and the memory bound and leaves the other limits, such as cpuTime and
// effectBytes, at their defaults. A test that needs those sets them on the returned value.
IsolationLimits limitsOf(double wallSeconds, std::uint64_t megabytes) {
  IsolationLimits limits;
  limits.wallClock = duration<double>(wallSeconds);
  limits.memoryMegabytes = megabytes;
  return limits;
}

// Each script must end with exactly the error of the limit it passes, and the very same context
// must then run an ordinary script. Several cases go through one context in turn, so a context
// spoiled by one case would also show in the next.
TEST(IsolatedEnvironment, LimitsEndRunsWithTheirErrorAndTheContextKeepsWorking) {
  struct Case {
    std::string name, script, error;
  };
  // The numbers in these texts are those given to limitsOf below (1.5 seconds, 300 MB). The
  // messages are compared whole, so the two must change together.
  const std::string time = "the plugin exceeded its wall-clock limit of 1.5 seconds";
  const std::string memory = "the plugin exceeded its memory limit of 300 MB";
  // The promise and await cases never leave the engine's job queue empty, so they go on after the
  // script's own code has returned: the limit has to cover queued jobs too. Among the memory
  // cases, most grow in steps (1e6 doubles are about 8 MB a step), while the single typed array
  // asks for 2 GiB in one request.
  const Case cases[] = {
      {"endless loop", "while (true) {}", time},
      {"endless promise jobs", "function f() { Promise.resolve().then(f); } f();", time},
      {"endless awaits", "(async () => { for (;;) await null; })();", time},
      {"arrays", "let a = []; for (;;) a.push(new Array(1e6).fill(1.5));", memory},
      {"strings", "let a = []; for (let i = 0;; i++) a.push('x'.repeat(1 << 20) + i);", memory},
      {"typed arrays", "let a = []; for (;;) a.push(new Float64Array(1 << 20).fill(1));", memory},
      {"one large typed array", "new Uint8Array(2 ** 31).fill(1);", memory},
      {"objects", "let a = []; for (let i = 0;; i++) a.push({i, s: String(i)});", memory},
  };
  // Time cases pass the short wall-clock limit; memory cases get time enough to pass the
  // memory limit however loaded the machine is.
  auto timed = *isolated(limitsOf(1.5, 300))->context(insertManifest);
  // The environment is a temporary that the test lets go of at the end of this statement, while
  // the context is used throughout the loop. A context must therefore work without its maker being
  // held by the caller.
  auto bounded = *isolated(limitsOf(120, 300))->context(insertManifest);
  for (const Case& c : cases) {
    // The expected error also chooses the context, so a new time case must use the `time` string
    // itself to get the short limit.
    auto& context = c.error == time ? timed : bounded;
    EXPECT_EQ(context->execute(JavaScript{c.script}), std::unexpected(JavaScriptError{c.error}))
        << c.name;
    // The follow-up run comes straight after the failure on the same context: ending a run must
    // not end the context.
    EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = 'after'"})), "after")
        << c.name;
  }
}

// Sets the CPU budget alone. Its message says "time limit", without "wall-clock", which is how the
// test tells the two bounds apart.
TEST(IsolatedEnvironment, CpuBudgetStillStopsEachEvaluation) {
  IsolationLimits limits;
  limits.cpuTime = duration<double>(0.2);
  auto context = *isolated(limits)->context(insertManifest);
  EXPECT_EQ(context->execute(JavaScript{"for (;;) {}"}),
            std::unexpected(JavaScriptError{"the plugin exceeded its time limit of 0.2 seconds"}));
  // The CPU budget leaves the runner and the script's globals in place.
  ASSERT_TRUE(context->execute(JavaScript{"var kept = 1;"}));
  // A second overrun, now with a global in place. If stopping the evaluation replaced the runner
  // or its globals, the next script would find no `kept` and fail instead of inserting 1.
  ASSERT_EQ(context->execute(JavaScript{"for (;;) {}"}).error().message,
            "the plugin exceeded its time limit of 0.2 seconds");
  EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = String(kept)"})), "1");
}

TEST(IsolatedEnvironment, ExtractorTimeIsNotThePlugins) {
  // One call's sleep of 2.5 s is shorter than the 4 s limit and the two together are longer, so
  // the run fails if the time the host spends answering is added to the plugin's.
  struct Slow : ExtractsNoteID {
    std::optional<std::string> extractNoteID(const std::string& text) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      return text + "!";
    }
  };
  // The two calls take 5 s of the host's time; the run's own work stays below the 4 s limit
  // even under the sanitizers on a loaded machine (it once took over 2 s there).
  auto environment = isolated(limitsOf(4, 1024), {}, std::make_shared<Slow>());
  auto context = *environment->context(insertManifest);
  EXPECT_EQ(insertedText(context->execute(JavaScript{
                "output.insert.text = utils.extractNoteID('a') + utils.extractNoteID('b')"})),
            "a!b!");
}

using Signalling = testing::SignallingExtractor;

// The runner dies by a signal in the middle of a run. That must cost this run an error naming the
// signal, while the context and its environment stay usable.
TEST(IsolatedEnvironment, RunnerKilledFromOutsideFailsTheRunOnly) {
  // The script tells the host, through the extractor, that it is running, then loops.
  auto extractor = std::make_shared<Signalling>();
  // The 60 s wall clock is far longer than the kill takes, so the error seen is that of the killed
  // runner and not that of the limit.
  auto environment = isolated(limitsOf(60, 1024), {}, extractor);
  auto context = *environment->context(insertManifest);
  // Written by the killer thread and read here only after join, so it needs no lock.
  std::vector<pid_t> killed;
  // The kill has to come from a second thread, because execute blocks this one until the run is
  // over.
  std::thread killer([&] {
    while (!extractor->running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The flag is set while the extractor is still being called. The pause gives its answer time
    // to reach the script, so that the signal finds the runner in its loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Takes every child of the test process, the idle runners as well as the busy one, so the pool
    // is left with dead runners that it must notice.
    killed = testing::childProcesses();
    for (pid_t pid : killed) kill(pid, SIGKILL);
  });
  const auto result = context->execute(JavaScript{"utils.extractNoteID(''); while (true) {}"});
  killer.join();
  // Waits until the killed processes have really ended, so that the next run meets dead runners
  // and not ones still dying.
  for (pid_t pid : killed) testing::waitUntilEnded(pid);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "the plugin's runner stopped unexpectedly (killed by signal SIGKILL (9))");
  // The idle runners were killed too: the pool replaces them, and the next run gets a
  // runner that is alive.
  const auto again = context->execute(JavaScript{"output.insert.text = 'again'"});
  EXPECT_EQ(insertedText(again), "again");
}

// Covers both moments a cancel can come: during a run, from another thread, and before a run, from
// the same thread.
TEST(IsolatedEnvironment, CancelEndsTheRunAndTheContextKeepsWorking) {
  // The script tells the host, through the extractor, that it is running, then loops until
  // the cancel (the wall clock would end it only after two minutes).
  auto extractor = std::make_shared<Signalling>();
  auto environment = isolated(limitsOf(120, 1024), {}, extractor);
  auto context = *environment->context(insertManifest);
  // No pause is needed between the flag and the cancel: whether it arrives during the extractor's
  // call or in the loop, the run ends with the same error.
  std::thread canceller([&] {
    while (!extractor->running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    context->cancel();
  });
  const auto result = context->execute(
      JavaScript{"output.insert.text = 'lost'; utils.extractNoteID(''); while (true) {}"});
  canceller.join();
  // The script had set its insertion before it looped. The whole result is the error, so nothing
  // of a cancelled run's output comes back.
  EXPECT_EQ(result, std::unexpected(JavaScriptError{"the run was cancelled"}));
  EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = 'again'"})), "again");

  // A cancel that comes before the run ends that run, and only that one.
  context->cancel();
  // With no run in progress the cancel stays pending and ends the next one. That run uses it up,
  // which the following script shows by finishing normally.
  EXPECT_EQ(context->execute(JavaScript{"while (true) {}"}),
            std::unexpected(JavaScriptError{"the run was cancelled"}));
  EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = 'last'"})), "last");
}

// Runners that misbehave: each fake is a small shell program on the channel's descriptor.
TEST(IsolatedEnvironment, MisbehavingRunnersGiveClearErrors) {
  testsupport::TemporaryFolder folder;
  // A valid report, as printf writes it.
  std::string ready = "printf '";
  {
    // The report is built with the library's own encoder and header, so the fakes keep opening the
    // channel correctly when the message format changes.
    const channel::Ready report;
    const std::string payload = channel::encode(report);
    const auto header =
        FrameHeader{static_cast<std::uint8_t>(channel::Kind::ready), payload.size()}.encode();
    // Holds one escape: a backslash, three digits and the terminating null, five bytes in all.
    char octal[8];
    for (const char byte : std::string(header.data(), header.size()) + payload) {
      // Always three digits, so that a digit following in the data cannot be read as part of the
      // escape: byte 7 becomes \007. The cast keeps bytes from 128 up from turning negative where
      // char is signed, which would print far more than three digits.
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(byte));
      ready += octal;
    }
    ready += "' >&3\n";
  }
  // `contextMade` tells whether the fake gets as far as a valid report. `error` is the start of
  // the run's message and stays empty where no context is made and so nothing runs.
  struct Case {
    std::string name, body;
    bool contextMade;
    std::string error;
  };
  // The fakes that send their report first read 50 bytes from the host, so that the bad data falls
  // into a run and not into the opening of the context. The sleeps keep the channel open, so it is
  // the data that fails the run and not the end of the stream.
  const Case cases[] = {
      {"exits at once", "exit 0\n", false, ""},
      {"garbage instead of its report", "printf 'garbage and more garbage' >&3\nsleep 5\n", false,
       ""},
      {"garbage after an execute",
       ready + "head -c 50 <&3 >/dev/null\nprintf 'garbage and more garbage' >&3\nsleep 5\n", true,
       "the runner sent malformed data: "},
      {"a frame claiming a petabyte",
       ready + "head -c 50 <&3 >/dev/null\nprintf '\\007\\377\\377\\377\\377\\377\\377\\000\\000' "
               ">&3\nsleep 5\n",
       true, "the runner sent malformed data: a frame of"},
      {"silence", ready + "sleep 30\n", true,
       "the plugin exceeded its wall-clock limit of 1 seconds"},
  };
  // Counted before the first environment exists and compared after the last one is gone, so a
  // descriptor leaked on any of the error paths shows up at the end.
  const int descriptors = testing::openDescriptorCount();
  for (const Case& c : cases) {
    const std::string path = folder.pathOf(c.name);
    folder.write(c.name, "#!/bin/sh\n" + c.body);
    // A runner has to be executable; without this bit the file would be refused as no runner at
    // all, before its script had a chance to misbehave.
    chmod(path.c_str(), 0755);
    RunnerOptions options;
    options.runnerPath = path;
    // With no warm runners, make starts nothing and succeeds for every fake. The fault then shows
    // where the table expects it, when the context is made or when it runs.
    options.warmRunners = 0;
    auto environment = isolated(limitsOf(1, 1024), options);
    auto context = environment->context(insertManifest);
    ASSERT_EQ(context.has_value(), c.contextMade) << c.name;
    if (!context) {
      // A runner that fails before its report gives the general error without details, both when
      // it exits and when it sends garbage.
      EXPECT_EQ(context.error(), JavaScriptCoreError::cannotCreateContext()) << c.name;
      continue;
    }
    const auto result = (*context)->execute(JavaScript{"output.insert.text = 'x'"});
    ASSERT_FALSE(result) << c.name;
    // Compares the beginning only, as the table leaves out the details that follow "malformed
    // data: ".
    EXPECT_THAT(result.error().message, StartsWith(c.error)) << c.name;
  }
  EXPECT_THAT(testing::remainingChildProcesses(), IsEmpty());
  EXPECT_EQ(testing::openDescriptorCount(), descriptors);
}

// The same refusal must come out at two places, from make with warm runners and from context
// without them, and carry the same text naming both versions.
TEST(IsolatedEnvironment, ARunnerOfAnotherProtocolVersionIsRefusedNamingBothVersions) {
  testsupport::TemporaryFolder folder;
  RunnerOptions options;
  options.runnerPath = testing::standInRunner(folder.path(), "older-version");
  const std::string error =
      "the plugin's runner speaks channel protocol version 1, this library version " +
      std::to_string(channel::kProtocolVersion);
  // Runners started warm: make already knows.
  const auto warm = IsolatedEnvironment::make(nullptr, nullptr, {}, options);
  // Provider and extractor may be null here: the manifest used below asks for no input, and no
  // script calls the extractor.
  ASSERT_FALSE(warm);
  EXPECT_EQ(warm.error().describe(), "isolation unavailable: " + error);
  // Started for the first context: that context fails.
  options.warmRunners = 0;
  const auto cold = IsolatedEnvironment::make(nullptr, nullptr, {}, options);
  ASSERT_TRUE(cold);
  const auto context = (*cold)->context(insertManifest);
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().describe(), JavaScriptCoreError::cannotCreateContext(error).describe());
  // The same stand-in reporting this build's version serves.
  options.runnerPath = testing::standInRunner(folder.path(), "honest");
  EXPECT_EQ(
      insertedText(
          (*(*IsolatedEnvironment::make(nullptr, nullptr, {}, options))->context(insertManifest))
              ->execute(JavaScript{""})),
      "honest");
  EXPECT_THAT(testing::remainingChildProcesses(), IsEmpty());
}

// The memory this process really occupies. The first two numbers in statm are the total and the
// resident size, both in pages, hence the product with the page size.
std::uint64_t hostResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t total = 0, resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// A runner whose engine a plugin has taken over may answer anything: every answer that the
// declared run cannot give fails the run, is never applied, costs the host no more than the
// bytes that arrived, and ends that runner.
TEST(IsolatedEnvironment, AnswersTheRunCannotGiveFailItAndEndTheRunner) {
  // Declares one change, to the file Scratch, with the notify completion and no text effect. Any
  // other file, a new file, an insertion or another completion is therefore an answer outside the
  // declaration.
  const Manifest scratchOnly =
      manifestWith(noInput(), Manifest::Output(Manifest::Output::Change{*Filename::from("Scratch")},
                                               FileChangeCompletion::notify, std::nullopt));
  const std::string malformed = "the runner sent malformed data: ";
  // `diagnosticsAsked` decides whether the environment gets a sink. Diagnostics are an error
  // without one, and their absence is an error with one.
  struct Case {
    std::string scenario, error;
    bool diagnosticsAsked = false;
  };
  // Sizes are checked at two levels. A header claiming 2202009600 bytes is refused against the
  // frame limit of 67108864 (64 MiB), while the two million new files pass that limit and are
  // refused for what the result holds. The stalled payload breaks no rule of format, so the wall
  // clock has to end it.
  const Case cases[] = {
      {"change-of-another-file", malformed + "a change of a file other than the declared one"},
      {"new-file", malformed + "a new file where a file change is declared"},
      {"insertion", malformed + "a text effect the manifest does not declare"},
      {"another-completion", malformed + "a completion other than the declared one"},
      {"content-not-utf8", malformed + "file content that is not valid UTF-8"},
      {"content-past-bound", malformed + "file content beyond the output bound"},
      {"error-past-bound", malformed + "an error message beyond the output bound"},
      {"all-three", malformed + "a result holds more than one file effect"},
      {"report-out-of-turn", malformed + "a message out of turn"},
      {"huge-header", malformed + "a frame of 2202009600 bytes exceeds the limit of 67108864"},
      {"ten-million-new-files",
       malformed + "a frame of 230000017 bytes exceeds the limit of 67108864"},
      {"two-million-new-files", malformed + "a result holds more than one file effect"},
      {"stalled-payload", "the plugin exceeded its wall-clock limit of 3 seconds"},
      {"diagnostics", malformed + "diagnostics that were not asked for"},
      {"change-of-scratch", malformed + "a result without its diagnostics", true},
      {"console-line-past-bound", malformed + "a console line beyond the output bound", true},
      {"console-not-utf8", malformed + "a console line that is not valid UTF-8", true},
      {"console-past-bound", malformed + "console output beyond its bound", true},
      {"too-many-warnings", malformed + "more warnings than a run gives", true},
      {"warning-past-bound", malformed + "a warning beyond the output bound", true},
  };
  // Its presence is what makes a run ask for diagnostics. The test looks at the run's error, so
  // what is received is dropped.
  class Ignoring : public DiagnosticsSink {
    void receive(const RunDiagnostics&) override {}
  };
  testsupport::TemporaryFolder folder;
  IsolationLimits limits = limitsOf(3, 1024);
  limits.effectBytes = 1 << 20;
  for (const Case& c : cases) {
    RunnerOptions options;
    options.runnerPath = testing::standInRunner(folder.path(), c.scenario);
    options.warmRunners = 0;
    auto context = *isolated(limits, options, nullptr,
                             c.diagnosticsAsked ? std::make_shared<Ignoring>() : nullptr)
                        ->context(scratchOnly);
    // Taken after the context is made, so that the cost of starting a runner is not counted as the
    // cost of its answer.
    const std::uint64_t before = hostResidentBytes();
    const auto result = context->execute(JavaScript{"output.changeFile.content = 'x'"});
    // Allows 32 MiB of growth, half the frame limit. A host that filled a buffer of the size a
    // header claims, 2100 MiB in the largest case, would go far beyond it.
    EXPECT_LT(hostResidentBytes(), before + (std::uint64_t{32} << 20)) << c.scenario;
    ASSERT_FALSE(result) << c.scenario;
    EXPECT_EQ(result.error().message, c.error) << c.scenario;
    // The context is still alive here and no warm runners replace the one it had, so an empty list
    // means that the bad answer itself ended the runner.
    EXPECT_THAT(testing::remainingChildProcesses(), IsEmpty()) << c.scenario << ": the runner was ended";
  }
}

// Results past their bounds, from the real runner: effects fail the run, error messages are
// cut at a character boundary and say so.
TEST(IsolatedEnvironment, OutputsPastTheirBoundsFailAndLongErrorsAreCut) {
  IsolationLimits limits = limitsOf(120, 1024);
  limits.effectBytes = 1 << 20;
  // Declares both a new file and an insertion, so that one context can serve the cases for either
  // effect as well as those for thrown messages.
  auto context = *isolated(limits)->context(manifestWith(
      noInput(), Manifest::Output(Manifest::Output::New{}, FileChangeCompletion::notify,
                                  Manifest::Output::Text::insert)));
  const std::string cut = "\u2026 (cut at 64 KiB)";
  const JavaScriptError overBound{"the plugin's output exceeds the bound of 1 MiB"};
  // `insertedBytes` holds the size of the insertion when the run should succeed, and otherwise the
  // exact error.
  struct Case {
    std::string name, script;
    std::expected<std::size_t, JavaScriptError> insertedBytes;
  };
  // The bounds are inclusive and count UTF-8 bytes: 1048576 bytes pass and one more fails. The new
  // file has 524289 characters, about half the bound, but they take 1048578 bytes. A message of
  // 65536 bytes likewise stays whole, and one of 65537 is cut.
  const Case cases[] = {
      {"insertion at the bound", "output.insert.text = 'x'.repeat(1 << 20)", 1 << 20},
      {"insertion past it", "output.insert.text = 'x'.repeat((1 << 20) + 1)",
       std::unexpected(overBound)},
      {"new file's content past it (two-byte characters)",
       "output.newFile.content = '\u00E9'.repeat((1 << 19) + 1)", std::unexpected(overBound)},
      {"message at 64 KiB", "throw 'x'.repeat(65536)",
       std::unexpected(JavaScriptError{std::string(65536, 'x')})},
      {"message past it", "throw 'x'.repeat(65537)",
       std::unexpected(JavaScriptError{std::string(65536, 'x') + cut})},
      {"cut inside a character", "throw 'x' + '\u00E9'.repeat(40000)",
       std::unexpected(JavaScriptError{"x" +
                                       [] {
                                         // The x takes 1 byte and 32767 characters take 65534,
                                         // together 65535. The next character would need bytes
                                         // 65536 and 65537, so the cut falls before it, one byte
                                         // short of 64 KiB.
                                         std::string text;
                                         for (int i = 0; i < 32767; ++i) text += "\u00E9";
                                         return text;
                                       }() +
                                       cut})},
      {"a huge string form", "throw {toString() { return 'y'.repeat(1 << 24); }}",
       std::unexpected(JavaScriptError{std::string(65536, 'y') + cut})},
  };
  for (const Case& c : cases) {
    const auto result = context->execute(JavaScript{c.script});
    if (c.insertedBytes) {
      EXPECT_EQ(insertedText(result).size(), *c.insertedBytes) << c.name;
    } else {
      EXPECT_EQ(result, std::unexpected(c.insertedBytes.error())) << c.name;
    }
  }
}

// A runner that has given a plugin much memory does not charge it to the next plugin.
TEST(IsolatedEnvironment, AWarmRunnerCarriesNoPluginsMemoryToTheNext) {
  // One warm runner at most, so that the second plugin could be given the process the first one
  // used, which is the case under test.
  RunnerOptions one;
  one.warmRunners = 1;
  auto environment = isolated(limitsOf(120, 400), one);
  // Each holds 250 MB: alone each passes the 400 MB limit; on one runner's heap they would not.
  for (int plugin = 0; plugin < 2; ++plugin) {
    // The context lasts for one turn of the loop, so the first plugin's is gone before the
    // second's is made. Until then `globalThis.kept` holds on to the array, and fill writes to all
    // of it so that the memory is really used.
    auto context = *environment->context(insertManifest);
    EXPECT_EQ(insertedText(context->execute(JavaScript{
                  "globalThis.kept = new Uint8Array(250e6).fill(1); output.insert.text = 'ran'"})),
              "ran")
        << "plugin " << plugin;
  }
}

// A path given explicitly is the only one tried: make fails and names it, and does not fall back
// to a runner found elsewhere.
TEST(IsolatedEnvironment, MissingRunnerIsAClearError) {
  RunnerOptions options;
  options.runnerPath = "/nonexistent/quillantra-runner";
  const auto environment = IsolatedEnvironment::make(nullptr, nullptr, {}, options);
  ASSERT_FALSE(environment);
  EXPECT_EQ(environment.error().describe(),
            "isolation unavailable: no executable runner at /nonexistent/quillantra-runner");
}

TEST(IsolatedEnvironment, SixteenThreadsAtOnce) {
  auto extractor = std::make_shared<TableExtractor>();
  // The table is filled before any thread starts, and the threads do not add to it, so their
  // lookups need no lock on the test's side.
  for (int t = 0; t < 16; ++t) extractor->ids["n" + std::to_string(t)] = "id" + std::to_string(t);
  auto environment = isolated({}, {}, extractor);
  // Sized in advance, with one element for each thread. No two threads write the same string and
  // the vector never moves, so it needs no lock, and it is read after all the joins.
  std::vector<std::string> failures(16);
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    // `t` is captured by value because the loop changes it while the threads already run.
    // Everything else, the environment included, is shared by reference and outlives the joins.
    threads.emplace_back([&, t] {
      for (int run = 0; run < 10; ++run) {
        auto context = environment->context(insertManifest);
        if (!context) {
          failures[t] = "no context";
          return;
        }
        // Names both the thread and the run: thread 3 in run 7 expects "id3:7". An answer that
        // reached the wrong context, or one left over from an earlier run, would differ.
        const std::string expected = "id" + std::to_string(t) + ":" + std::to_string(run);
        const std::string got = insertedText((*context)->execute(
            JavaScript{"output.insert.text = utils.extractNoteID('n" + std::to_string(t) +
                       "') + ':' + " + std::to_string(run)}));
        if (got != expected) failures[t] = got + " instead of " + expected;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 16; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

TEST(IsolatedEnvironment, WarmRunnersAreReusedAndReplacedAfterAKill) {
  RunnerOptions one;
  one.warmRunners = 1;
  // The limit leaves a trivial run room on a loaded machine under the sanitizers.
  auto environment = isolated(limitsOf(2, 1024), one);
  // Makes a context for each call and drops it on return, which lets its runner go back to the
  // pool. A failed run comes back as text beginning with "error: ", as the wall-clock check below
  // uses.
  const auto run = [&](const std::string& code) {
    auto context = environment->context(insertManifest);
    return insertedText((*context)->execute(JavaScript{code}));
  };
  ASSERT_EQ(run("output.insert.text = 'one'"), "one");
  // The process ids are kept for comparison. Equal ids later mean the same runner, and different
  // ids a new one.
  const auto runners = testing::childProcesses();
  EXPECT_EQ(runners.size(), 1u);
  // A fresh context each time: nothing of the last run is left.
  ASSERT_EQ(run("var leftover = 1; output.insert.text = 'two'"), "two");
  // `typeof` gives "undefined" for a name that was never declared instead of throwing, so a clean
  // global scope shows as a normal result.
  EXPECT_EQ(run("output.insert.text = typeof leftover"), "undefined");
  EXPECT_EQ(testing::childProcesses(), runners) << "the same runner served every context";
  ASSERT_THAT(run("while (true) {}"),
              StartsWith("error: the plugin exceeded its wall-clock limit"));
  // The limit ends the runner with the run, and the pool must be back at one process, with another
  // id than before.
  const auto replaced = testing::childProcesses();
  EXPECT_EQ(replaced.size(), 1u);
  EXPECT_NE(replaced, runners);
}

TEST(IsolatedEnvironment, LeavesNoProcessesOrDescriptorsBehind) {
  const int descriptors = testing::openDescriptorCount();
  {
    // The inner block ends the environment before anything is counted, so what is still there
    // afterwards has been left behind.
    auto environment = isolated(limitsOf(0.3, 200));
    const std::string scripts[] = {"output.insert.text = 'x'", "while (true) {}",
                                   "let a = []; for (;;) a.push(new Array(1e6).fill(1));",
                                   "throw new Error('no')"};
    // Twelve runs go through the four scripts three times: a normal end, a timeout, growing memory
    // and a thrown error. The results are ignored, since the test is about what each way of ending
    // leaves behind.
    for (int i = 0; i < 12; ++i) {
      auto context = environment->context(insertManifest);
      ASSERT_TRUE(context);
      (void)(*context)->execute(JavaScript{scripts[i % 4]});
    }
  }
  EXPECT_THAT(testing::remainingChildProcesses(), IsEmpty());
  EXPECT_EQ(testing::openDescriptorCount(), descriptors);
}

TEST(IsolatedEnvironment, InputIsGatheredInTheHostOnceAndCrossesWhole) {
  auto provider = std::make_shared<RecordingProvider>();
  // The length is given because the text contains a null, at which the constructor would otherwise
  // stop. The 16 bytes are 15 UTF-16 units, as the accented letter takes two bytes and one unit,
  // which is why the script must see 15 + 2^20.
  const std::string content =
      std::string("nul \0 and caf\xC3\xA9 ", 16) + std::string(1 << 20, 'n');
  // The second note's empty content must arrive as "" and not be dropped or taken for missing.
  provider->allNotes = {Note{"/notes/a.md", "a.md", content}, Note{"/notes/b.md", "b.md", ""}};
  // Selected text that is empty and text that the provider does not have are different things: the
  // script must see "" for the first and undefined for `input.text.all`.
  provider->selectedText = "";
  auto environment = *IsolatedEnvironment::make(provider, nullptr);
  auto context = *environment->context(manifestWith(
      Manifest::Input({Selection::all}, {Selection::selected, Selection::all}), insertOutput()));
  // Each part probes one thing: the lengths, the null at index 4, the accented word at 10 to 14,
  // the empty values, and `notes.selected`, which the manifest did not ask for.
  const std::string seen = insertedText(context->execute(
      JavaScript{"const n = input.notes.all; output.insert.text = [n.length, n[0].content.length,"
                 " n[0].content.charCodeAt(4), n[0].content.slice(10, 14), JSON.stringify(n[1]),"
                 " JSON.stringify(input.text.selected), typeof input.text.all,"
                 " typeof input.notes.selected].join('|')"}));
  EXPECT_EQ(seen,
            "2|" + std::to_string(15 + (1 << 20)) +
                "|0|café|{\"path\":\"/notes/b.md\",\"filename\":\"b.md\",\"content\":\"\"}|\"\"|"
                "undefined|undefined");
  ASSERT_TRUE(context->execute(JavaScript{""}));
  // Checked after a second run. The three calls were made for the context, in the manifest's
  // order, and running again asks the provider for nothing.
  EXPECT_EQ(provider->calls, (std::vector<std::string>{"notes:all", "text:selected", "text:all"}));
}

// A context made for one run hands a large input (over the size from which the runner frees
// each batch as its engine takes it) across whole, then has no notes and refuses a second run,
// as in process.
TEST(IsolatedEnvironment, AContextForOneRunTakesALargeInputWholeAndRunsOnce) {
  auto provider = std::make_shared<RecordingProvider>();
  // The accented content has 3006 bytes but 3005 units, so a count in bytes on either side would
  // give a wrong sum.
  const std::string ascii(4000, 'a'), accented = "caf\xC3\xA9 " + std::string(3000, 'b');
  std::size_t units = 0;
  for (int i = 0; i < 12000; ++i) {
    // Every third note is accented and the others are plain ASCII, so the two kinds alternate
    // throughout. In all that is about 44 MB.
    const std::string& content = i % 3 == 0 ? accented : ascii;
    provider->allNotes.push_back(Note{"/n/" + std::to_string(i), std::to_string(i), content});
    units += i % 3 == 0 ? content.size() - 1 : content.size();
  }
  auto environment = *IsolatedEnvironment::make(provider, nullptr);
  auto context =
      *environment->context(manifestWith(Manifest::Input({Selection::all}, {}), insertOutput()));
  // Has to be said before the run, as it is what allows the notes to be given up while they are
  // handed over.
  context->runOnlyOnce();
  // Adds up the units of all the notes, so a lost or shortened one changes the sum. It also looks
  // at the last path, at note 3 (accented, as 3 is divisible by 3) and at note 4 (plain, 4000
  // long).
  const JavaScript script{
      "const n = input.notes.all; let units = 0; for (const note of n) units +="
      " note.content.length; output.insert.text = [n.length, units, n[11999].path, n[3].content"
      ".slice(0, 6), n[4].content.length].join('|')"};
  EXPECT_EQ(insertedText(context->execute(script)),
            "12000|" + std::to_string(units) + "|/n/11999|caf\xC3\xA9 b|4000");
  // The host's copy is gone as well once the run is over, so a second run could not be given its
  // input and must be refused.
  EXPECT_FALSE(context->input().notes());
  const auto again = context->execute(script);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "the plugin's context was made for one run, and it has run");
}

// Dates and times in a run give what they give in process, in a fresh runner as in a warm one:
// a time conversion must not make the runner look for the system's zone file again (its root
// is empty by then, and the filter kills a runner that opens a file).
TEST(IsolatedEnvironment, DatesAndTimesGiveTheAnswersOfAnInProcessRun) {
  const char* scripts[] = {
      "String(new Date(2020, 1, 1))",
      "new Date(2020, 6, 1).getTimezoneOffset()",
      "new Date(2020, 1, 1).toLocaleDateString()",
      "new Date(2020, 1, 1, 13, 5).toLocaleTimeString()",
      "new Date(2020, 6, 1).toLocaleString('de-DE', {timeZoneName: 'long'})",
      "new Intl.DateTimeFormat('ja-JP', {dateStyle: 'full'}).format(new Date(2020, 1, 1))",
      "new Intl.DateTimeFormat().resolvedOptions().timeZone",
  };
  // The expected answers come from a run in this process, not from fixed strings, since they
  // depend on the time zone and locale of the machine.
  auto inProcess =
      Environment::make(std::make_shared<RecordingProvider>(), nullptr)->context(insertManifest);
  ASSERT_TRUE(inProcess);
  auto warm = *isolated()->context(insertManifest);
  for (const char* script : scripts) {
    // The outer String turns every answer into text, as getTimezoneOffset gives a number.
    const JavaScript code{std::string("output.insert.text = String(") + script + ")"};
    const std::string expected = insertedText((*inProcess)->execute(code));
    EXPECT_EQ(insertedText(warm->execute(code)), expected) << script << ", a warm runner";
    RunnerOptions cold;
    // Each script gets a new runner, so its time conversion is the first that runner makes. The
    // warm context, by contrast, is used for all of them in turn.
    cold.warmRunners = 0;
    EXPECT_EQ(insertedText((*isolated({}, cold)->context(insertManifest))->execute(code)), expected)
        << script << ", a fresh runner";
  }
}

// A fresh runner, closed off, still starts what hot code needs (the engine's compilers and its
// collector start their threads when first needed).
TEST(IsolatedEnvironment, AFreshRunnerRunsHotCode) {
  RunnerOptions cold;
  cold.warmRunners = 0;
  auto context = *isolated({}, cold)->context(insertManifest);
  // Three kinds of load: a function called 3 million times, 300000 objects that stay alive, and a
  // regular expression run over and over. The `| 0` keeps the hash a 32-bit integer, so its value
  // is exact. The text holds 1000 matches (two in each of 500 repeats), and 200 passes give
  // 200000.
  EXPECT_EQ(insertedText(context->execute(JavaScript{
                "function f(a, b) { return (a * 31 + b) | 0; }"
                "let h = 0; for (let i = 0; i < 3e6; i++) h = f(h, i);"
                "let kept = []; for (let i = 0; i < 3e5; i++) kept.push({i, s: 'x' + i});"
                "let r = 0; const re = /([a-z]+)(\\d+)/g; const text = 'ab12 cd34 '.repeat(500);"
                "for (let i = 0; i < 200; i++) { re.lastIndex = 0; while (re.exec(text)) r++; }"
                "output.insert.text = [h, kept.length, kept[299999].s, r].join(' ')"})),
            "637018976 300000 x299999 200000");
}

}  // namespace
}  // namespace quillantra
