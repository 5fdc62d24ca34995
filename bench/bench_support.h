// SPDX-License-Identifier: MIT
#pragma once

// What the benchmark programs share: fixture folders on disk, and a run of the benchmarks in
// interleaved repetitions that keeps every repetition for the ratios printed after the table,
// each with its spread (min/median/max).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace quillantra::bench {

// A new empty folder under /tmp; the benchmark cannot go on without one.
inline std::string makeTemporaryFolder() {
  std::string pattern = "/tmp/quillantra-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

inline void removeTree(const std::string& path) {
  ::nftw(
      path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
      16, FTW_DEPTH | FTW_PHYS);
}

inline void writeFile(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n <= 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The least, middle and largest of a set of measurements.
struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// "1.23x (min 1.10, max 1.31)": a ratio with its spread over the rounds.
inline std::string describe(const Spread& ratio) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2fx (min %.2f, max %.2f)", ratio.median, ratio.min,
                ratio.max);
  return text;
}

// Shows the aggregates of every benchmark and keeps each repetition's real time in
// nanoseconds, by function name, in the order the repetitions ran.
class RepetitionReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, benchmark::TimeUnit> units;  // each benchmark's own unit

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> aggregates;
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        aggregates.push_back(run);
      } else if (!run.error_occurred) {
        units[run.run_name.function_name] = run.time_unit;
        times[run.run_name.function_name].push_back(
            run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
            benchmark::GetTimeUnitMultiplier(run.time_unit));
      }
    }
    if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
  }
};

// Per-repetition times of every benchmark, by function name.
using Repetitions = std::map<std::string, std::vector<double>>;

// The ratio baseline / measured (how many times the baseline's time the measured one is
// faster; > 1 is faster) for each pair of repetitions that ran side by side.
inline Spread speedRatio(const Repetitions& times, const std::string& measured,
                         const std::string& baseline) {
  const auto m = times.find(measured);
  const auto b = times.find(baseline);
  if (m == times.end() || b == times.end()) return {};
  std::vector<double> ratios;
  for (std::size_t i = 0; i < m->second.size() && i < b->second.size(); ++i) {
    ratios.push_back(b->second[i] / m->second[i]);
  }
  return spreadOf(ratios);
}

// Runs the benchmarks in seven repetitions, interleaved at random, since the machine's load
// changes while a run goes on (the command line may override these defaults). Gives every
// repetition's time; exits on unknown arguments.
inline RepetitionReporter runInterleavedReporting(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=7";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions.data(), interleaving.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) std::exit(1);
  RepetitionReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter;
}

inline Repetitions runInterleaved(int argc, char** argv) {
  return runInterleavedReporting(argc, argv).times;
}

// The median real time of each benchmark in its own time unit, for programs that print one
// figure per benchmark.
inline std::map<std::string, double> runInterleavedMedians(int argc, char** argv) {
  const RepetitionReporter reporter = runInterleavedReporting(argc, argv);
  std::map<std::string, double> medians;
  for (const auto& [name, times] : reporter.times) {
    medians[name] = spreadOf(times).median *
                    benchmark::GetTimeUnitMultiplier(reporter.units.at(name)) /
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond);
  }
  return medians;
}

}  // namespace quillantra::bench
