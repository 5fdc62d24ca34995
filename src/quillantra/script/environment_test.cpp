// SPDX-License-Identifier: MIT
#include "quillantra/script/environment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "quillantra/script/internal/script_testing.h"

namespace quillantra {
namespace {

QUILLANTRA_SCRIPT_TEST_SUITE(EnvironmentTest);

using testing::insertedText;
using testing::manifestWith;
using testing::RecordingProvider;
using testing::Selection;
using testing::TableExtractor;

// Without bounds a run hands back whatever the script made; a host may bound its effects
// and cut its error messages.
TEST_P(EnvironmentTest, OutputBoundsAreTheHostsChoice) {
  const Manifest manifest = manifestWith(testing::noInput(), testing::insertOutput());
  const JavaScript longThrow{"throw 'x'.repeat(100000)"};
  const JavaScript longInsert{"output.insert.text = 'y'.repeat(100)"};
  auto unbounded = *Environment::make(nullptr, nullptr)->context(manifest);
  EXPECT_EQ(unbounded->execute(longThrow).error().message, std::string(100000, 'x'));
  EXPECT_EQ(insertedText(unbounded->execute(longInsert)), std::string(100, 'y'));

  OutputBounds bounds = OutputBounds::standard();
  bounds.effectBytes = 99;
  auto bounded = *Environment::make(nullptr, nullptr, {}, nullptr, bounds)->context(manifest);
  EXPECT_EQ(bounded->execute(longThrow).error().message,
            std::string(65536, 'x') + "\u2026 (cut at 64 KiB)");
  EXPECT_EQ(bounded->execute(longInsert),
            std::unexpected(JavaScriptError{"the plugin's output exceeds the bound of 99 bytes"}));
}

TEST_P(EnvironmentTest, ContextsShareNoGlobals) {
  auto environment =
      testing::makeEnvironment(std::make_shared<RecordingProvider>(), std::make_shared<TableExtractor>());
  const Manifest manifest = manifestWith(testing::noInput(), testing::insertOutput());
  auto first = *environment->scriptContext(manifest);
  auto second = *environment->scriptContext(manifest);
  ASSERT_TRUE(first->execute(JavaScript{"var mine = 'first';"}));
  EXPECT_EQ(insertedText(second->execute(JavaScript{"output.insert.text = typeof mine"})),
            "undefined");
}

TEST_P(EnvironmentTest, ContextsOutliveTheirEnvironment) {
  auto environment =
      testing::makeEnvironment(std::make_shared<RecordingProvider>(), std::make_shared<TableExtractor>());
  auto context =
      *environment->scriptContext(manifestWith(testing::noInput(), testing::insertOutput()));
  environment.reset();
  EXPECT_EQ(insertedText(context->execute(JavaScript{"output.insert.text = 'still here'"})),
            "still here");
}

// Makes a context, runs a script that keeps objects in it, releases it; what of it the
// script's objects reach is left to the collector.
[[gnu::noinline]] std::weak_ptr<Utils> runAndRelease(const ScriptEnvironment& environment,
                                                     const Manifest& manifest) {
  auto context = *environment.scriptContext(manifest);
  EXPECT_TRUE(context->execute(JavaScript{"var kept = [output, utils]; Promise.resolve(1);"}));
  return std::dynamic_pointer_cast<Context>(context)->utils();
}

// Overwrites the stack below the caller's frame, where the calls before left pointers that the
// engine's conservative scan of the stack would take for live references.
[[gnu::noinline]] void clearStackBelow() {
  volatile char scratch[64 * 1024];
  for (std::size_t i = 0; i < sizeof scratch; ++i) scratch[i] = 0;
}

// A released context must become garbage, with everything in it: nothing of ours (such as
// a hook the engine holds as a root) may keep it alive, or every run would leak its input.
TEST_P(EnvironmentTest, ReleasedContextsAreCollected) {
  if (testing::runsIsolated()) GTEST_SKIP() << "the runner's heap ends with its context";
  auto environment =
      testing::makeEnvironment(std::make_shared<RecordingProvider>(), std::make_shared<TableExtractor>());
  const Manifest manifest = manifestWith(testing::noInput(), testing::insertOutput());
  const std::weak_ptr<Utils> released = runAndRelease(*environment, manifest);
  clearStackBelow();
  auto survivor = *environment->scriptContext(manifest);
  // Garbage made in the same group drives the collector over the released context.
  for (int i = 0; i < 200 && !released.expired(); ++i) {
    ASSERT_TRUE(survivor->execute(
        JavaScript{"for (let i = 0; i < 20; i++) new Array(10000).fill({a: i});"}));
  }
  EXPECT_TRUE(released.expired()) << "the released context's utils object was never collected";
}

// Eight environments, each used by its own thread for many runs at once: every run sees its
// own input and yields its own effects.
TEST_P(EnvironmentTest, ParallelEnvironmentsGiveIndependentResults) {
  constexpr int kThreads = 8;
  constexpr int kRuns = 40;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      auto provider = std::make_shared<RecordingProvider>();
      provider->selectedText = "thread " + std::to_string(t);
      provider->allNotes = {Note{"/p", "n" + std::to_string(t), std::string(100 + t, 'x')}};
      auto extractor = std::make_shared<TableExtractor>();
      extractor->ids = {{"n" + std::to_string(t), "id" + std::to_string(t)}};
      auto environment = testing::makeEnvironment(provider, extractor);
      const Manifest manifest = manifestWith(
          Manifest::Input({Selection::all}, {Selection::selected}), testing::insertOutput());
      for (int run = 0; run < kRuns; ++run) {
        auto context = environment->scriptContext(manifest);
        if (!context) {
          failures[t] = "no context";
          return;
        }
        const std::string expected = "thread " + std::to_string(t) + ":" + std::to_string(100 + t) +
                                     ":id" + std::to_string(t) + ":" + std::to_string(run);
        const std::string got = insertedText((*context)->execute(JavaScript{
            "var n = input.notes.all[0]; output.insert.text = input.text.selected + ':' + "
            "n.content.length + ':' + utils.extractNoteID(n.filename) + ':' + " +
            std::to_string(run)}));
        if (got != expected) {
          failures[t] = got + " instead of " + expected;
          return;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

// Host code called during a run may itself run another context of the same environment on
// its thread: the environment's runs are serialised, but not against the thread already
// running one.
TEST_P(EnvironmentTest, AHostCallbackMayRunAnotherContextOfTheSameEnvironment) {
  struct RunsAnother : ExtractsNoteID {
    std::shared_ptr<ScriptContext> other;
    std::optional<std::string> extractNoteID(const std::string&) override {
      return insertedText(other->execute(JavaScript{"output.insert.text = 'from the other'"}));
    }
  };
  auto extractor = std::make_shared<RunsAnother>();
  auto environment = testing::makeEnvironment(std::make_shared<RecordingProvider>(), extractor);
  const Manifest manifest = manifestWith(testing::noInput(), testing::insertOutput());
  auto context = *environment->scriptContext(manifest);
  extractor->other = *environment->scriptContext(manifest);
  EXPECT_EQ(
      insertedText(context->execute(JavaScript{"output.insert.text = utils.extractNoteID('')"})),
      "from the other");
  // The extractor holds a context that holds the environment that holds the extractor.
  extractor->other.reset();
}

// Contexts of one environment used from several threads: runs are serialised, and each
// still gets its own results. Half the threads make their own context; the others run one
// made on this thread, so that their first call into the engine is a run. (Threads entering
// one engine group at once could abort the process inside the engine.)
TEST_P(EnvironmentTest, OneEnvironmentUsedFromSeveralThreads) {
  constexpr int kThreads = 8;
  auto environment =
      testing::makeEnvironment(std::make_shared<RecordingProvider>(), std::make_shared<TableExtractor>(),
                        std::chrono::duration<double>(5));
  const Manifest manifest = manifestWith(testing::noInput(), testing::insertOutput());
  std::vector<std::shared_ptr<ScriptContext>> madeHere(kThreads);
  for (int t = kThreads / 2; t < kThreads; ++t) madeHere[t] = *environment->scriptContext(manifest);
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto context = madeHere[t] ? std::move(madeHere[t]) : *environment->scriptContext(manifest);
      for (int run = 0; run < 20; ++run) {
        results[t] = insertedText(context->execute(
            JavaScript{"var k = (typeof k === 'number' ? k : 0) + 1; output.insert.text = "
                       "'" +
                       std::to_string(t) + ":' + k"}));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(results[t], std::to_string(t) + ":20");
}

}  // namespace
}  // namespace quillantra
