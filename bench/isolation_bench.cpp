// SPDX-License-Identifier: MIT
// Isolated runs against in-process runs: a trivial run with a warm pool, the "all notes" input
// over 1 000 / 10 000 / 100 000 notes of 2 KB, the first run with a cold pool, and the time
// from a limit being passed to the run's answer (the runner gone); then `quillantra run` over
// 10 000 notes, isolated against in-process. Each variant runs in its own process, in rounds.
// Then how far memory bombs get past a 256 MB limit, the host sampling the runner's
// resident size. (A data-segment limit set in the runner once its engine is up was measured
// against it and let typed arrays through: their memory is not counted as data.)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_manifests.h"
#include "bench_support.h"
#include "fair_rows.h"
#include "quillantra/isolation/internal/isolation_testing.h"
#include "quillantra/isolation/internal/runner_location.h"
#include "quillantra/isolation/internal/runner_process.h"
#include "quillantra/isolation/isolated_environment.h"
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
  for (auto _ : state)
    runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");
}
BENCHMARK(Trivial_InProcess)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

void Trivial_Isolated(benchmark::State& state) {
  auto environment = isolated(std::make_shared<BenchProvider>(0));
  runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");  // warm
  for (auto _ : state)
    runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");
}
BENCHMARK(Trivial_Isolated)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

// The neighbour of the loaded row: in-process runs over 1 000 notes, one after the other,
// until it is killed, as another benchmark of scripts/bench would run beside this one.
bench::Figure neighbourInProcessRuns() {
  auto environment = Environment::make(std::make_shared<BenchProvider>(1000), nullptr);
  for (;;) {
    auto context = environment->context(bench::allNotesManifest());
    if (context) (void)(*context)->execute(kAllNotes);
  }
}

// A process of this program running Neighbour_InProcessRuns on the same processors, killed
// and reaped when it goes.
class Neighbour {
 public:
  Neighbour() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("QUILLANTRA_BENCH_VARIANT", "Neighbour_InProcessRuns", 1);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDOUT_FILENO);
      char path[4096];
      const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
      if (n > 0) {
        path[n] = '\0';
        ::execl(path, path, static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
  }
  Neighbour(const Neighbour&) = delete;
  Neighbour& operator=(const Neighbour&) = delete;
  ~Neighbour() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  [[nodiscard]] bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The warm isolated trivial run while another benchmark keeps every processor it may use busy:
// the host and the runner then wait for a processor at every exchange.
void Trivial_IsolatedBesideLoad(benchmark::State& state) {
  auto environment = isolated(std::make_shared<BenchProvider>(0));
  runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");  // warm
  // One neighbour per processor this program may use, so that none of them is left idle.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int processors =
      ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 1;
  std::vector<std::unique_ptr<Neighbour>> neighbours;
  for (int i = 0; i < processors; ++i) {
    neighbours.push_back(std::make_unique<Neighbour>());
    if (!neighbours.back()->started()) state.SkipWithError("no neighbour");
  }
  // The neighbour's engine is up and running before the first measured run.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto _ : state)
    runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");
}
BENCHMARK(Trivial_IsolatedBesideLoad)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

void Trivial_IsolatedColdPool(benchmark::State& state) {
  auto provider = std::make_shared<BenchProvider>(0);
  for (auto _ : state) {
    auto environment = isolated(provider, 0);
    runChecked(state, *environment, bench::trivialManifest(), kTrivial, "selected words");
  }
}
BENCHMARK(Trivial_IsolatedColdPool)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);

void AllNotes(benchmark::State& state, bool isolatedRun) {
  const auto count = static_cast<std::size_t>(state.range(0));
  auto provider = std::make_shared<BenchProvider>(count);
  const std::string expected = std::to_string(count * 2048);
  if (isolatedRun) {
    auto environment = isolated(provider);
    for (auto _ : state)
      runChecked(state, *environment, bench::allNotesManifest(), kAllNotes, expected);
  } else {
    auto environment = Environment::make(provider, nullptr);
    for (auto _ : state)
      runChecked(state, *environment, bench::allNotesManifest(), kAllNotes, expected);
  }
  state.SetBytesProcessed(static_cast<int64_t>(count * 2048) * state.iterations());
}
void AllNotes_InProcess(benchmark::State& state) { AllNotes(state, false); }
void AllNotes_Isolated(benchmark::State& state) { AllNotes(state, true); }
BENCHMARK(AllNotes_InProcess)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->ComputeStatistics("max", maxOf);
BENCHMARK(AllNotes_Isolated)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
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
BENCHMARK(LimitToGone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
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
    std::printf(
        "\nSoak: %ld runs, %ld wrong; host resident %llu kB after 2000 runs, %llu kB at the end;"
        " %zu child processes while the environment lives\n",
        runs, wrong.load(), static_cast<unsigned long long>(warmKilobytes),
        static_cast<unsigned long long>(hostResidentKilobytes()), testing::childProcesses().size());
  }
  std::printf("Soak: after the environment: %zu child processes, %d descriptors (%d before)\n",
              testing::remainingChildProcesses().size(), testing::openDescriptorCount(),
              descriptors);
}

#ifdef QUILLANTRA_TOOL
// `quillantra run` of a plugin summing 10 000 notes' lengths, in process or isolated: the
// median wall time of three runs, in seconds.
quillantra::bench::Figure toolRun(bool isolatedRun) {
  const std::string root = bench::sharedFixtureRoot() + "/tool";
  if (!bench::fixtureReady(root)) {
    ::mkdir((root + "/notes").c_str(), 0755);
    ::mkdir((root + "/plugin").c_str(), 0755);
    for (int i = 0; i < 10000; ++i) {
      bench::writeFile(root + "/notes/" + std::to_string(i) + ".md",
                       std::string(2048, static_cast<char>('a' + i % 26)));
    }
    bench::writeFile(root + "/plugin/manifest.json",
                     R"({"name": "sum", "title": "Sum", "description": "", "version": "1.0.0",
        "releaseDate": "2024-01-01", "appVersion": "1.0", "authors": [],
        "input": {"notes": ["all"], "text": []}, "output": {"insertText": true},
        "dependencies": []})");
    bench::writeFile(root + "/plugin/main.js", kAllNotes.code);
    bench::markFixtureReady(root);
  }
  return bench::commandTime({QUILLANTRA_TOOL, "run", root + "/plugin", "--notes", root + "/notes",
                             isolatedRun ? "--isolated" : "--json"},
                            3);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using bench::Row;
  using bench::Variant;
  bench::registerJob("Neighbour_InProcessRuns", neighbourInProcessRuns);
#ifdef QUILLANTRA_TOOL
  bench::registerJob("Tool_InProcess/10000", [] { return toolRun(false); });
  bench::registerJob("Tool_Isolated/10000", [] { return toolRun(true); });
#endif
  int rounds = 0;
  if (const auto status = bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  // Speed rows: the in-process time over the isolated one, the isolated throughput's share.
  std::vector<Row> rows = {
      {"trivial run, warm pool: isolated against in-process", Variant{"Trivial_Isolated"},
       Variant{"Trivial_InProcess"}, Row::Reading::time, std::nullopt},
      {"trivial run, cold pool against warm pool", Variant{"Trivial_IsolatedColdPool"},
       Variant{"Trivial_Isolated"}, Row::Reading::time, std::nullopt},
  };
  for (const char* n : {"1000", "10000", "100000"}) {
    rows.push_back(
        {std::string("all notes, ") + n + " notes: isolated throughput against in-process",
         Variant{std::string("AllNotes_Isolated/") + n},
         Variant{std::string("AllNotes_InProcess/") + n}, Row::Reading::speed,
         std::string(n) == "10000" ? std::optional(0.8) : std::nullopt});
  }
#ifdef QUILLANTRA_TOOL
  rows.push_back({"quillantra run, 10 000 notes: isolated throughput against in-process",
                  Variant{"Tool_Isolated/10000"}, Variant{"Tool_InProcess/10000"},
                  Row::Reading::speed, 0.8});
#endif
  std::printf("== summary\n");
  // The limit's reaction time rides along in the rounds as a figure of its own.
  const auto outcome = bench::runRows(
      rows, rounds, "Isolation", {Variant{"LimitToGone"}, Variant{"Trivial_IsolatedBesideLoad"}});
  const auto absolute = [&](const std::string& key, const char* label, double targetUs) {
    const auto spread = outcome.spreads.find(key);
    if (spread == outcome.spreads.end() || outcome.units.at(key) != "us") return;
    const auto& us = spread->second;
    std::printf("  %s: %.0f us (min %.0f, max %.0f)", label, us.median, us.min, us.max);
    if (targetUs > 0) {
      std::printf(" (target <= %.0f us: %s)", targetUs, us.median <= targetUs ? "met" : "NOT met");
    }
    std::printf("\n");
  };
  absolute("Trivial_Isolated", "warm isolated trivial run", 1000);
  absolute("Trivial_IsolatedBesideLoad",
           "warm isolated trivial run beside in-process runs over 1 000 notes on each of its"
           " processors",
           1000);
  absolute("Trivial_InProcess", "in-process trivial run", 0);
  int status = outcome.status;
  {
    const auto spread = outcome.spreads.find("LimitToGone");
    if (spread != outcome.spreads.end() && outcome.units.at("LimitToGone") == "ms") {
      std::printf("  from the wall-clock limit to the answer: %.1f ms (min %.1f, max %.1f)\n",
                  spread->second.median, spread->second.min, spread->second.max);
    }
  }
  printOvershoots();
  if (const char* runs = std::getenv("QUILLANTRA_SOAK_RUNS")) soak(std::atol(runs));
  return status;
}
