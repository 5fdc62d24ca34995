// SPDX-License-Identifier: MIT
// Isolated runs against in-process runs in the same process: a trivial run with a warm pool,
// the "all notes" input over 1 000 / 10 000 / 100 000 notes of 2 KB, the first run with a
// cold pool, and the time from a limit being passed to the run's answer (the runner gone).
// Then how far memory bombs get past a 256 MB limit, the host sampling the runner's
// resident size. (A data-segment limit set in the runner once its engine is up was measured
// against it and let typed arrays through: their memory is not counted as data.)

#include <benchmark/benchmark.h>

#include <chrono>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_manifests.h"
#include "quillantra/isolation/isolated_environment.h"
#include "quillantra/isolation/internal/isolation_testing.h"
#include "quillantra/isolation/internal/runner_location.h"
#include "quillantra/isolation/internal/runner_process.h"
#include "quillantra/script/environment.h"

namespace {

using namespace quillantra;
using Selection = Manifest::Input::Selection;

class BenchProvider : public InputProvider {
 public:
  explicit BenchProvider(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      notes_.push_back(Note{"/notes/note" + std::to_string(i) + ".md",
                            "note" + std::to_string(i) + ".md", std::string(2048, 'a' + i % 26)});
    }
  }
  std::vector<Note> notes(Selection) override { return notes_; }
  std::optional<std::string> text(Selection) override { return "selected words"; }

 private:
  std::vector<Note> notes_;
};

// The fastest and slowest repetition, next to the median and mean.
double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

const JavaScript kTrivial{"output.insert.text = input.text.selected"};
const JavaScript kAllNotes{
    "let n = 0; for (const note of input.notes.all) n += note.content.length;"
    "output.insert.text = String(n)"};

template <typename Environment>
void runChecked(benchmark::State& state, const Environment& environment, const Manifest& manifest,
                const JavaScript& script, const std::string& expected) {
  auto context = environment.context(manifest);
  if (!context) {
    state.SkipWithError("no context");
    return;
  }
  auto effects = (*context)->execute(script);
  if (!effects || effects->textEffects.at(0).mutation.text() != expected) {
    state.SkipWithError("wrong result");
  }
}

std::shared_ptr<IsolatedEnvironment> isolated(std::shared_ptr<InputProvider> provider,
                                              std::size_t warm = 1) {
  RunnerOptions options;
  options.warmRunners = warm;
  IsolationLimits limits;
  limits.memoryMegabytes = 4096;
  limits.wallClock = std::chrono::seconds(120);
  return IsolatedEnvironment::make(std::move(provider), nullptr, limits, options).value();
}

void Trivial_InProcess(benchmark::State& state) {
  auto environment = Environment::make(std::make_shared<BenchProvider>(0), nullptr);
  for (auto _ : state) runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");
}
BENCHMARK(Trivial_InProcess)->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

void Trivial_Isolated(benchmark::State& state) {
  auto environment = isolated(std::make_shared<BenchProvider>(0));
  runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");  // warm
  for (auto _ : state) runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");
}
BENCHMARK(Trivial_Isolated)->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

void Trivial_IsolatedColdPool(benchmark::State& state) {
  auto provider = std::make_shared<BenchProvider>(0);
  for (auto _ : state) {
    auto environment = isolated(provider, 0);
    runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");
  }
}
BENCHMARK(Trivial_IsolatedColdPool)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

void AllNotes(benchmark::State& state, bool isolatedRun) {
  const auto count = static_cast<std::size_t>(state.range(0));
  auto provider = std::make_shared<BenchProvider>(count);
  const std::string expected = std::to_string(count * 2048);
  if (isolatedRun) {
    auto environment = isolated(provider);
    for (auto _ : state) runChecked(state, *environment, bench::allNotesManifest(), kAllNotes, expected);
  } else {
    auto environment = Environment::make(provider, nullptr);
    for (auto _ : state) runChecked(state, *environment, bench::allNotesManifest(), kAllNotes, expected);
  }
  state.SetBytesProcessed(static_cast<int64_t>(count * 2048) * state.iterations());
}
void AllNotes_InProcess(benchmark::State& state) { AllNotes(state, false); }
void AllNotes_Isolated(benchmark::State& state) { AllNotes(state, true); }
BENCHMARK(AllNotes_InProcess)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);
BENCHMARK(AllNotes_Isolated)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

// From the wall-clock deadline to the run's answer, the runner killed and reaped.
void LimitToGone(benchmark::State& state) {
  IsolationLimits limits;
  limits.wallClock = std::chrono::milliseconds(50);
  RunnerOptions options;
  auto environment =
      IsolatedEnvironment::make(std::make_shared<BenchProvider>(0), nullptr, limits, options)
          .value();
  for (auto _ : state) {
    auto context = environment->context(bench::trivialManifest()).value();
    const auto started = std::chrono::steady_clock::now();
    auto result = context->execute(JavaScript{"while (true) {}"});
    const auto took = std::chrono::steady_clock::now() - started;
    if (result) state.SkipWithError("not stopped");
    state.SetIterationTime(std::chrono::duration<double>(took).count() - 0.05);
  }
}
BENCHMARK(LimitToGone)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

// Runs one bomb in a runner bounded one way or the other; the runner's peak resident size.
struct Overshoot {
  std::string outcome;
  double peakMegabytes = 0;
};

Overshoot bomb(const std::string& code) {
  RunnerProcess::Settings settings;
  settings.path = findRunner(std::nullopt).value();
  settings.memoryLimitBytes = std::uint64_t{256} << 20;
  auto runner = RunnerProcess::start(settings).value();
  const auto deadline = RunnerProcess::Clock::now() + std::chrono::seconds(30);
  if (!runner->ready(deadline)) return {"no start", 0};
  (void)runner->send(channel::Open{EnvironmentInput(std::nullopt, std::nullopt),
                                   bench::trivialManifest().output(), 0},
                     deadline);
  (void)runner->send(channel::Execute{code}, deadline);
  auto answer = runner->receive(deadline);
  std::string outcome;
  if (answer) {
    const auto* result = std::get_if<channel::Result>(&*answer);
    outcome = result && !result->value ? result->value.error().message : "finished";
  } else {
    outcome = answer.error().describe();
  }
  runner->stop();
  return {outcome, static_cast<double>(runner->peakResidentBytes()) / (1 << 20)};
}

void printOvershoots() {
  const std::pair<const char*, const char*> bombs[] = {
      {"arrays", "let a = []; for (;;) a.push(new Array(1e6).fill(1.5));"},
      {"strings", "let a = []; for (let i = 0;; i++) a.push('x'.repeat(1 << 20) + i);"},
      {"typed arrays", "let a = []; for (;;) a.push(new Float64Array(1 << 20).fill(1));"},
      {"one typed array", "new Uint8Array(2 ** 31).fill(1);"},
  };
  std::printf("\nMemory bombs against a 256 MB limit (peak resident size of the runner):\n");
  for (const auto& [name, code] : bombs) {
    double worst = 0;
    std::string outcome;
    for (int i = 0; i < 5; ++i) {
      const Overshoot o = bomb(code);
      worst = std::max(worst, o.peakMegabytes);
      outcome = o.outcome;
    }
    std::printf("  %-16s worst peak %7.1f MB (%+5.1f MB past the limit): %s\n", name, worst,
                worst - 256, outcome.c_str());
  }
}

std::uint64_t hostResidentKilobytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmRSS: %llu kB", &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes;
}

// QUILLANTRA_SOAK_RUNS=N: N mixed isolated runs from 16 threads (ordinary runs, throws,
// time and memory limits, extractor calls); prints the host's resident size, its child
// processes and its open descriptors before and after.
void soak(long runs) {
  struct Echo : ExtractsNoteID {
    std::optional<std::string> extractNoteID(const std::string& text) override { return text; }
  };
  const int descriptors = testing::openDescriptorCount();
  std::uint64_t warmKilobytes = 0;
  std::atomic<long> next = 0, wrong = 0;
  {
    IsolationLimits limits;
    limits.wallClock = std::chrono::seconds(2);
    limits.memoryMegabytes = 256;
    auto environment =
        IsolatedEnvironment::make(std::make_shared<BenchProvider>(20), std::make_shared<Echo>(),
                                  limits, RunnerOptions{std::nullopt, 4, 1000})
            .value();
    const Manifest manifest =
        bench::benchManifest(Manifest::Input({Selection::all}, {Selection::selected}));
    const std::pair<std::string, std::string> mix[] = {
        {"output.insert.text = utils.extractNoteID(input.notes.all[3].filename)", "note3.md"},
        {"output.insert.text = String(input.notes.all.length)", "20"},
        {"throw new Error('no')", "error: Error: no"},
        {"output.insert.text = input.text.selected", "selected words"},
        {"while (true) {}", "error: the plugin exceeded its wall-clock limit of 2 seconds"},
        {"let a = []; for (;;) a.push(new Array(1e6).fill(1));",
         "error: the plugin exceeded its memory limit of 256 MB"},
    };
    const auto worker = [&] {
      for (long i = next++; i < runs; i = next++) {
        // Mostly ordinary runs; every 50th passes a limit.
        const auto& [code, expected] = mix[i % 50 == 0 ? 4 + (i / 50) % 2 : i % 4];
        auto context = environment->context(manifest);
        std::string got = "no context";
        if (context) {
          auto result = (*context)->execute(JavaScript{code});
          got = result ? result->textEffects.at(0).mutation.text()
                       : "error: " + result.error().message;
        }
        if (got != expected && wrong++ < 5) {
          std::printf("Soak: run %ld gave \"%s\" instead of \"%s\"\n", i, got.c_str(),
                      expected.c_str());
        }
        if (i == 2000) warmKilobytes = hostResidentKilobytes();
        // The host's resident size and descriptors over time, ten times in the soak.
        if (runs >= 10 && (i + 1) % (runs / 10) == 0) {
          std::printf("Soak: %ld runs started, host resident %llu kB, %d descriptors\n", i + 1,
                      static_cast<unsigned long long>(hostResidentKilobytes()),
                      testing::openDescriptorCount());
          std::fflush(stdout);
        }
      }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) threads.emplace_back(worker);
    for (auto& thread : threads) thread.join();
    std::printf("\nSoak: %ld runs, %ld wrong; host resident %llu kB after 2000 runs, %llu kB at the end;"
                " %zu child processes while the environment lives\n",
                runs, wrong.load(), static_cast<unsigned long long>(warmKilobytes),
                static_cast<unsigned long long>(hostResidentKilobytes()),
                testing::childProcesses().size());
  }
  std::printf("Soak: after the environment: %zu child processes, %d descriptors (%d before)\n",
              testing::childProcesses().size(), testing::openDescriptorCount(), descriptors);
}

// Medians by function name and argument ("AllNotes_Isolated/1000").
class ArgumentMedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        const auto& name = run.run_name;
        medians[name.function_name + (name.args.empty() ? "" : "/" + name.args)] =
            run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions.data(), interleaving.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  ArgumentMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& medians = reporter.medians;
  const auto ratio = [&](const std::string& a, const std::string& b) {
    const auto x = medians.find(a), y = medians.find(b);
    if (x == medians.end() || y == medians.end()) return;
    std::printf("%-44s %6.2fx  (%.3f vs %.3f)\n", (a + " / " + b).c_str(), x->second / y->second,
                x->second, y->second);
  };
  std::printf("\nRatios of median times (isolated over in-process):\n");
  ratio("Trivial_Isolated", "Trivial_InProcess");
  ratio("Trivial_IsolatedColdPool", "Trivial_InProcess");
  for (const char* n : {"1000", "10000", "100000"}) {
    ratio(std::string("AllNotes_Isolated/") + n, std::string("AllNotes_InProcess/") + n);
  }
  printOvershoots();
  if (const char* runs = std::getenv("QUILLANTRA_SOAK_RUNS")) soak(std::atol(runs));
  return 0;
}
