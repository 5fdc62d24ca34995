// SPDX-License-Identifier: MIT
// The catalogue behind the management screen with 1 000 plugins: each enable request goes
// through the store, whose delegate rebuilds the whole overview (one view model per plugin,
// grouped and sorted by title), as a host refreshing its screen does. Target: far below one
// frame (16 ms) per enable. Baseline in the same run: a plain loop that copies 1 000 title
// and flag pairs and sorts them stably by std::string order, the least a refresh can do.
// Each variant runs in its own process, in rounds; the plugin folders are made in a temporary
// folder by each process and removed at its end.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fair_rows.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/store/plugin_store.h"

namespace {

using quillantra::bench::makeTemporaryFolder;
using quillantra::bench::removeTree;
using quillantra::bench::writeFile;

using namespace quillantra;

constexpr int kPluginCount = 1000;

std::string randomTitle(std::mt19937& random) {
  static const char* const words[] = {"Word",  "count", "Notes", "index", "Todo", "merge",
                                      "Title", "case",  "Link",  "daily", "Café", "Ünicode"};
  std::string title;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) title += ' ';
    title += words[random() % std::size(words)];
  }
  return title;
}

// A different day for every plugin, so that each view model formats a date of its own.
std::string releaseDate(int index) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{2020} / January / 1} + days{index}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// 1 000 plugin folders, loaded once; a third of them with records, some of those stale.
class Fixtures {
 public:
  static Fixtures& shared() {
    static Fixtures fixtures;
    return fixtures;
  }
  ~Fixtures() { removeTree(root_); }

  std::vector<AvailablePlugin> available;
  std::vector<InstalledPlugin> installed;

 private:
  Fixtures() {
    root_ = makeTemporaryFolder();
    std::mt19937 random(5);
    for (int i = 0; i < kPluginCount; ++i) {
      const std::string folder = root_ + "/plugin" + std::to_string(i);
      ::mkdir(folder.c_str(), 0755);
      writeFile(folder + "/manifest.json",
                "{\"name\": \"org.example.plugin" + std::to_string(i) + "\", \"title\": \"" +
                    randomTitle(random) +
                    "\", \"description\": \"A plugin of the benchmark.\", \"version\": \"1.0.0\","
                    " \"releaseDate\": \"" +
                    releaseDate(i) +
                    "\", \"appVersion\": \"2.0.0\", \"authors\": "
                    "[{\"name\": \"Bench\"}], \"input\": {\"notes\": [\"all\"], \"text\": "
                    "[\"selected\"]}, \"output\": {\"changeFile\": \"Todo\", \"insertText\": "
                    "true}, \"dependencies\": []}");
      writeFile(folder + "/main.js", "output.insertText = 'plugin " + std::to_string(i) + "';\n");
      auto plugin = Plugin::load(Folder::atPath(folder));
      if (!plugin) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), plugin.error().describe().c_str());
        std::exit(1);
      }
      if (i % 3 == 0) {
        installed.emplace_back(plugin->id(),
                               i % 2 ? plugin->checksum() : Checksum(std::string(64, '0')));
      }
      available.emplace_back(std::move(*plugin),
                             i % 4 ? PluginType::userInstalled : PluginType::builtIn);
    }
  }
  std::string root_;
};

PluginOverviewViewModel overviewOf(const PluginStore& store) {
  std::vector<PluginViewModel> viewModels;
  const auto states = store.all();
  viewModels.reserve(states.size());
  for (const auto& state : states) viewModels.push_back(PluginViewModel::from(state));
  return PluginOverviewViewModel(std::move(viewModels), byTitle);
}

// Rebuilds the overview on every change, as the screen does.
struct RefreshingDelegate final : PluginStoreDelegate {
  std::size_t shown = 0;
  void pluginStoreDidChange(PluginStore& store) override {
    const auto overview = overviewOf(store);
    shown = overview.enabled().size() + overview.broken().size() + overview.disabled().size();
    benchmark::DoNotOptimize(shown);
  }
};

void BM_EnableWithOverviewRebuild(benchmark::State& state) {
  auto& fixtures = Fixtures::shared();
  const auto store = PluginStore::make(fixtures.available, fixtures.installed);
  const auto delegate = std::make_shared<RefreshingDelegate>();
  store->setDelegate(delegate);
  std::size_t next = 0;
  for (auto _ : state) {
    store->enablePlugin(fixtures.available[next].id());
    next = (next + 1) % fixtures.available.size();
  }
  if (delegate->shown != static_cast<std::size_t>(kPluginCount))
    state.SkipWithError("lost plugins");
}
BENCHMARK(BM_EnableWithOverviewRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of one refresh, to show where the time goes.
void BM_Part_StoreAll(benchmark::State& state) {
  auto& fixtures = Fixtures::shared();
  const auto store = PluginStore::make(fixtures.available, fixtures.installed);
  for (auto _ : state) benchmark::DoNotOptimize(store->all());
}
BENCHMARK(BM_Part_StoreAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Part_ViewModels(benchmark::State& state) {
  auto& fixtures = Fixtures::shared();
  const auto states = PluginStore::make(fixtures.available, fixtures.installed)->all();
  for (auto _ : state) {
    std::vector<PluginViewModel> viewModels;
    viewModels.reserve(states.size());
    for (const auto& s : states) viewModels.push_back(PluginViewModel::from(s));
    benchmark::DoNotOptimize(viewModels);
  }
}
BENCHMARK(BM_Part_ViewModels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Part_GroupAndSort(benchmark::State& state) {
  auto& fixtures = Fixtures::shared();
  std::vector<PluginViewModel> viewModels;
  for (const auto& s : PluginStore::make(fixtures.available, fixtures.installed)->all()) {
    viewModels.push_back(PluginViewModel::from(s));
  }
  for (auto _ : state) benchmark::DoNotOptimize(PluginOverviewViewModel(viewModels, byTitle));
}
BENCHMARK(BM_Part_GroupAndSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_CopyAndSortTitles(benchmark::State& state) {
  auto& fixtures = Fixtures::shared();
  std::vector<std::pair<std::string, bool>> titles;
  for (const auto& a : fixtures.available) titles.emplace_back(a.plugin().manifest().title(), true);
  for (auto _ : state) {
    auto copy = titles;
    std::stable_sort(copy.begin(), copy.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Baseline_CopyAndSortTitles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  using quillantra::bench::Row;
  using quillantra::bench::Variant;
  int rounds = 0;
  if (const auto status = quillantra::bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  const Variant enable{"BM_EnableWithOverviewRebuild"};
  const std::vector<Row> rows = {
      {"1 000 plugins, enable + overview rebuild against copying and sorting 1 000 titles", enable,
       Variant{"BM_Baseline_CopyAndSortTitles"}, Row::Reading::time, std::nullopt},
      {"  its part: the store's states", Variant{"BM_Part_StoreAll"}, enable, Row::Reading::time,
       std::nullopt},
      {"  its part: the view models", Variant{"BM_Part_ViewModels"}, enable, Row::Reading::time,
       std::nullopt},
      {"  its part: grouping and sorting", Variant{"BM_Part_GroupAndSort"}, enable,
       Row::Reading::time, std::nullopt},
  };
  std::printf("== summary\n");
  const auto outcome = quillantra::bench::runRows(rows, rounds, "The catalogue");
  // The one absolute figure: an enable against a 16 ms frame, in milliseconds.
  const auto spread = outcome.spreads.find(enable.key());
  if (spread != outcome.spreads.end() && outcome.units.at(enable.key()) == "ms") {
    const double frame = 1000.0 / 60;
    const auto& ms = spread->second;
    std::printf(
        "  1 000 plugins, one enable + overview rebuild: %.3f ms (min %.3f, max %.3f),"
        " %.1f%% of a 16 ms frame (target: below a quarter): %s\n",
        ms.median, ms.min, ms.max, 100 * ms.median / frame,
        ms.median < frame / 4 ? "met" : "NOT met");
  }
  return outcome.status;
}
