// SPDX-License-Identifier: MIT
#pragma once

// Fair rows: a row compares one variant with its baseline. Every variant is measured in a
// process of its own (garbage, caches and helper threads of one never carry over into the
// other), the variants are taken in turn in rounds whose order rotates, and a row's ratio is
// computed per round from the two figures of that round, then shown as min/median/max. A ratio
// is only ever computed from two figures of the same unit: a row whose figures differ in unit
// is reported as an error, never divided.
//
// A variant is a Google Benchmark of this program (matched by its name, arguments included),
// a job the program registers (a function giving one figure), or an outside command that
// prints "figure VALUE UNIT" on its standard output. A variant may be held to one processor,
// for the one-thread row beside a row that lets ours use helper threads.
//
// The program's main calls runVariantIfChild() first (a child measures its one variant and
// exits), then runRows(). Options: --rounds=N (default 7). The fixtures a child needs can be
// kept for the next child in sharedFixtureRoot().

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"

namespace quillantra::bench {

// A measured value with its unit ("ns", "us", "ms", "s", "KiB", ...).
struct Figure {
  double value = std::nan("");
  std::string unit;
};

struct Variant {
  std::string name;                  // a benchmark or job of this program, or a label
  bool oneProcessor = false;         // held to the first processor this program may run on
  std::vector<std::string> command;  // an outside program; empty: this one

  Variant(std::string name, bool oneProcessor = false, std::vector<std::string> command = {})
      : name(std::move(name)), oneProcessor(oneProcessor), command(std::move(command)) {}

  std::string key() const { return name + (oneProcessor ? " [1 cpu]" : ""); }
};

struct Row {
  enum class Reading {
    speed,  // baseline's figure / ours: > 1 means ours is faster
    time,   // ours / baseline's: < 1 means ours takes less
  };
  std::string label;
  Variant measured;
  Variant baseline;
  Reading reading = Reading::speed;
  std::optional<double> target;  // speed >= target, time <= target; none: for information
};

namespace fair {

inline const char* const kVariantVariable = "QUILLANTRA_BENCH_VARIANT";
inline const char* const kFixturesVariable = "QUILLANTRA_BENCH_FIXTURES";

inline std::map<std::string, std::function<Figure()>>& jobs() {
  static std::map<std::string, std::function<Figure()>> registered;
  return registered;
}

inline const char* unitName(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond:
      return "ns";
    case benchmark::kMicrosecond:
      return "us";
    case benchmark::kMillisecond:
      return "ms";
    case benchmark::kSecond:
      return "s";
  }
  return "?";
}

// Prints the one figure of the benchmark that ran, and nothing else.
class FigureReporter : public benchmark::BenchmarkReporter {
 public:
  std::optional<Figure> figure;
  std::string error;
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.error_occurred) {
        error = run.error_message;
      } else {
        figure = Figure{run.GetAdjustedRealTime(), unitName(run.time_unit)};
      }
    }
  }
};

inline std::string selfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<std::size_t>(n));
}

// Escapes the characters of a benchmark name that a regular expression would read.
inline std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

inline int childMain(int argc, char** argv, const std::string& name) {
  Figure figure;
  if (const auto job = jobs().find(name); job != jobs().end()) {
    figure = job->second();
  } else {
    // Google Benchmark appends "/min_time:…", "/real_time" and the like to a name.
    std::string filter = "--benchmark_filter=^" + literal(name) + "(/[a-z_].*)?$";
    std::vector<char*> args{argv[0], filter.data()};
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reporter.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), reporter.error.c_str());
      return 1;
    }
    if (!reporter.figure) {
      std::fprintf(stderr, "%s: no such benchmark\n", name.c_str());
      return 1;
    }
    figure = *reporter.figure;
  }
  (void)argc;
  if (std::isnan(figure.value) || figure.unit.empty()) return 1;
  std::printf("figure %.9g %s\n", figure.value, figure.unit.c_str());
  return 0;
}

// Runs one variant in a child process; its figure, or none when it failed.
inline std::optional<Figure> measure(const Variant& variant) {
  std::fflush(stdout);
  std::fflush(stderr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    if (variant.oneProcessor) {
      cpu_set_t allowed, one;
      CPU_ZERO(&one);
      if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
          if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
          }
        }
        ::sched_setaffinity(0, sizeof one, &one);
      }
    }
    std::vector<std::string> words = variant.command;
    if (words.empty()) {
      ::setenv(kVariantVariable, variant.name.c_str(), 1);
      words = {selfPath()};
    }
    std::vector<char*> args;
    for (auto& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // The last "figure" line counts: an outside program may print other lines before it.
  const std::size_t at = text.rfind("figure ");
  if (at == std::string::npos) return std::nullopt;
  double value = 0;
  char unit[16] = {};
  if (std::sscanf(text.c_str() + at, "figure %lf %15s", &value, unit) != 2) return std::nullopt;
  return Figure{value, unit};
}

inline std::string format(double value, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3g %s", value, unit.c_str());
  return text;
}

}  // namespace fair

// Registers a job: a variant that is a function of this program rather than a benchmark.
// The median wall time, in seconds, of RUNS whole processes of COMMAND (a path, then its
// arguments), each with its standard output thrown away; no figure if any of them fails.
inline Figure commandTime(std::vector<std::string> command, int runs) {
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) ::_exit(127);
      std::vector<char*> args;
      for (auto& word : command) args.push_back(word.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return {spreadOf(seconds).median, "s"};
}

inline void registerJob(const std::string& name, std::function<Figure()> job) {
  fair::jobs()[name] = std::move(job);
}

// Where fixtures are kept from one child to the next: the folder of the process that started
// the children, or else one made for this process and removed when it ends.
inline std::string sharedFixtureRoot() {
  struct Own {
    std::string path = makeTemporaryFolder();
    ~Own() { removeTree(path); }
  };
  if (const char* root = std::getenv(fair::kFixturesVariable)) return root;
  static const Own own;
  return own.path;
}

// True when the fixture folder was filled by an earlier child; the folder is made when it is
// not. The mark sits beside the folder, so that it is never one of the fixture's files.
inline bool fixtureReady(const std::string& folder) {
  ::mkdir(folder.c_str(), 0755);
  return ::access((folder + ".ready").c_str(), F_OK) == 0;
}
inline void markFixtureReady(const std::string& folder) { writeFile(folder + ".ready", ""); }

// In a child started by runRows: measures the one variant asked for and gives the exit status;
// otherwise nothing.
inline std::optional<int> runVariantIfChild(int argc, char** argv) {
  const char* name = std::getenv(fair::kVariantVariable);
  if (name == nullptr) return std::nullopt;
  return fair::childMain(argc, argv, name);
}

// Takes --rounds=N out of the arguments; gives N (or `fallback`).
inline int roundsOption(std::vector<char*>& args, int fallback) {
  int rounds = fallback;
  std::erase_if(args, [&](char* arg) {
    const std::string text = arg;
    if (!text.starts_with("--rounds=")) return false;
    rounds = std::max(1, std::atoi(text.c_str() + 9));
    return true;
  });
  return rounds;
}

// The opening of a benchmark's main whose one option is --rounds=N: in a child, the status of
// the variant it measured; with any other argument, the usage status 2; otherwise nothing, and
// `rounds` holds the rounds asked for (or `fallback`).
inline std::optional<int> childOrRounds(int argc, char** argv, int fallback, int& rounds) {
  if (const auto status = runVariantIfChild(argc, argv)) return status;
  std::vector<char*> args(argv, argv + argc);
  rounds = roundsOption(args, fallback);
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: %s [--rounds=N]\n", argv[0]);
    return 2;
  }
  return std::nullopt;
}

// What runRows measured: 0 or 1 (a variant failed, or a row paired two units), and each
// variant's figures over the rounds, by its key.
struct RowsOutcome {
  int status = 0;
  std::map<std::string, Spread> spreads;
  std::map<std::string, std::string> units;
};

// Measures every variant the rows need (and those `alone`, whose figures stand by themselves)
// once per round, in an order rotated each round, and prints each row's per-round ratio.
inline RowsOutcome runRows(const std::vector<Row>& rows, int rounds, const std::string& heading,
                           const std::vector<Variant>& alone = {}) {
  std::vector<Variant> variants;
  std::set<std::string> seen;
  for (const Variant& v : alone) {
    if (seen.insert(v.key()).second) variants.push_back(v);
  }
  for (const Row& row : rows) {
    for (const Variant* v : {&row.measured, &row.baseline}) {
      if (seen.insert(v->key()).second) variants.push_back(*v);
    }
  }
  // The children share this process's fixture folder, removed when this process ends.
  ::setenv(fair::kFixturesVariable, sharedFixtureRoot().c_str(), 1);

  std::map<std::string, std::vector<std::optional<Figure>>> figures;
  int status = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<Variant> order = variants;
    std::rotate(order.begin(), order.begin() + round % order.size(), order.end());
    for (const Variant& variant : order) {
      auto figure = fair::measure(variant);
      if (!figure) {
        std::fprintf(stderr, "%s: the measurement failed in round %d\n", variant.key().c_str(),
                     round + 1);
        status = 1;
      }
      figures[variant.key()].push_back(std::move(figure));
    }
    std::fprintf(stderr, "%s: round %d of %d done\n", heading.c_str(), round + 1, rounds);
  }

  std::printf(
      "\n%s, each variant in its own process, %d rounds in rotating order; median ratio"
      " of the rounds (min, max):\n",
      heading.c_str(), rounds);
  for (const Row& row : rows) {
    const auto& ours = figures[row.measured.key()];
    const auto& theirs = figures[row.baseline.key()];
    std::vector<double> ratios, ourValues, theirValues;
    std::string unit, mismatch;
    for (std::size_t r = 0; r < ours.size() && r < theirs.size(); ++r) {
      if (!ours[r] || !theirs[r]) continue;
      if (ours[r]->unit != theirs[r]->unit) {
        mismatch = ours[r]->unit + " against " + theirs[r]->unit;
        break;
      }
      unit = ours[r]->unit;
      ourValues.push_back(ours[r]->value);
      theirValues.push_back(theirs[r]->value);
      ratios.push_back(row.reading == Row::Reading::speed ? theirs[r]->value / ours[r]->value
                                                          : ours[r]->value / theirs[r]->value);
    }
    if (!mismatch.empty() || ratios.empty()) {
      std::printf("  %s: NOT computed (%s)\n", row.label.c_str(),
                  mismatch.empty() ? "no round measured both" : mismatch.c_str());
      status = 1;
      continue;
    }
    const Spread ratio = spreadOf(ratios);
    std::string goal = "for information";
    if (row.target) {
      char text[64];
      const bool speed = row.reading == Row::Reading::speed;
      const bool met = speed ? ratio.median >= *row.target : ratio.median <= *row.target;
      std::snprintf(text, sizeof text, "target %s %.2f: %s", speed ? ">=" : "<=", *row.target,
                    met ? "met" : "NOT met");
      goal = text;
    }
    std::printf("  %s: %s %s (%s; %s against %s)\n", row.label.c_str(), describe(ratio).c_str(),
                row.reading == Row::Reading::speed ? "the speed" : "the time", goal.c_str(),
                fair::format(spreadOf(ourValues).median, unit).c_str(),
                fair::format(spreadOf(theirValues).median, unit).c_str());
  }
  std::fflush(stdout);
  RowsOutcome outcome;
  outcome.status = status;
  for (const auto& [key, values] : figures) {
    std::vector<double> measured;
    for (const auto& figure : values) {
      if (!figure) continue;
      measured.push_back(figure->value);
      outcome.units[key] = figure->unit;
    }
    outcome.spreads[key] = spreadOf(measured);
  }
  return outcome;
}

}  // namespace quillantra::bench
