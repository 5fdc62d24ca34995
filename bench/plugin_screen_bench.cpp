// SPDX-License-Identifier: MIT
// The management screen with 1 000 plugins. Figures, each against building the overview alone
// (one view model per state of the store, grouped and sorted by title) in the same run:
//   show(plugins) of a 1 000-plugin overview with a plugin selected;
//   the whole cycle of a click on Enable or Disable: the store changes, its delegate builds the
//   overview, the screen shows it and selects the plugin again (no record file is written).
// Targets: the cycle within one 60 Hz frame (16 ms) and at most 3x the overview build.
// Runs on the offscreen platform; each variant in its own process, in rounds; the plugin folders
// are made under /tmp by each process and removed at its end.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fair_rows.h"
#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/store/plugin_store.h"

namespace {

using namespace quillantra;

constexpr int kPluginCount = 1000;

// 1 000 plugin folders, loaded once; a third of them enabled.
class Fixtures {
 public:
  static Fixtures& shared() {
    static Fixtures fixtures;
    return fixtures;
  }
  ~Fixtures() { bench::removeTree(root_); }

  std::vector<AvailablePlugin> available;
  std::vector<InstalledPlugin> installed;

 private:
  Fixtures() : root_(bench::makeTemporaryFolder()) {
    static const char* const words[] = {"Word",  "count", "Notes", "index", "Todo", "merge",
                                        "Title", "case",  "Link",  "daily", "Café", "Ünicode"};
    std::mt19937 random(5);
    for (int i = 0; i < kPluginCount; ++i) {
      const std::string folder = root_ + "/plugin" + std::to_string(i);
      ::mkdir(folder.c_str(), 0755);
      std::string title;
      for (int w = 0; w < 3; ++w) title += std::string(w ? " " : "") + words[random() % 12];
      bench::writeFile(
          folder + "/manifest.json",
          "{\"name\": \"org.example.plugin" + std::to_string(i) + "\", \"title\": \"" + title +
              "\", \"description\": \"A plugin of the benchmark.\", \"version\": \"1.0.0\","
              " \"releaseDate\": \"2021-03-" +
              std::to_string(10 + i % 18) +
              "\", \"appVersion\": \"2.0.0\", \"authors\": [{\"name\": \"Bench\"}], \"input\": "
              "{\"notes\": [\"all\"], \"text\": [\"selected\"]}, \"output\": {\"changeFile\": "
              "\"Todo\", \"insertText\": true}, \"dependencies\": []}");
      bench::writeFile(folder + "/main.js", "output.insertText = 'plugin';\n");
      auto plugin = Plugin::load(Folder::atPath(folder));
      if (!plugin) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), plugin.error().describe().c_str());
        std::exit(1);
      }
      if (i % 3 == 0) installed.emplace_back(plugin->id(), plugin->checksum());
      available.emplace_back(std::move(*plugin), PluginType::userInstalled);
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

// The host's part of the cycle: a fresh overview on every change of the store.
struct ScreenDelegate final : PluginStoreDelegate {
  PluginListViewController* list = nullptr;
  void pluginStoreDidChange(PluginStore& store) override { list->show(overviewOf(store)); }
};

// A plugin that starts disabled, in the middle of the list.
const PluginIdentifier& selectedPlugin() {
  static const PluginIdentifier id("org.example.plugin500");
  return id;
}

void BM_Baseline_OverviewBuild(benchmark::State& state) {
  const auto& fixtures = Fixtures::shared();
  const auto store = PluginStore::make(fixtures.available, fixtures.installed);
  for (auto _ : state) benchmark::DoNotOptimize(overviewOf(*store));
}
BENCHMARK(BM_Baseline_OverviewBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowPlugins(benchmark::State& state) {
  const auto& fixtures = Fixtures::shared();
  const auto overview = overviewOf(*PluginStore::make(fixtures.available, fixtures.installed));
  PluginListViewController list;
  list.resize(900, 560);
  list.show();
  list.show(overview);
  list.selectPlugin(selectedPlugin());
  for (auto _ : state) list.show(overview);
  if (list.selectedPlugin() != selectedPlugin()) state.SkipWithError("selection lost");
}
BENCHMARK(BM_ShowPlugins)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnableDisableCycle(benchmark::State& state) {
  const auto& fixtures = Fixtures::shared();
  const auto store = PluginStore::make(fixtures.available, fixtures.installed);
  PluginListViewController list;
  auto delegate = std::make_shared<ScreenDelegate>();
  delegate->list = &list;
  store->setDelegate(delegate);
  list.setEventHandler(store);
  list.resize(900, 560);
  list.show();
  list.show(overviewOf(*store));
  list.selectPlugin(selectedPlugin());
  auto* detail = list.pluginDetailViewController();
  auto* enable = detail->findChild<QPushButton*>(QStringLiteral("enableButton"));
  auto* disable = detail->findChild<QPushButton*>(QStringLiteral("disableButton"));
  bool enabled = false;
  for (auto _ : state) {
    (enabled ? disable : enable)->click();
    enabled = !enabled;
  }
  if (list.selectedPlugin() != selectedPlugin() || detail->pluginIdentifier() != selectedPlugin()) {
    state.SkipWithError("selection lost");
  }
}
BENCHMARK(BM_EnableDisableCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  using bench::Row;
  using bench::Variant;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  int rounds = 0;
  if (const auto status = bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  const Variant overview{"BM_Baseline_OverviewBuild"};
  const Variant cycle{"BM_EnableDisableCycle"};
  const std::vector<Row> rows = {
      {"1 000 plugins, show(plugins) against the overview build", Variant{"BM_ShowPlugins"},
       overview, Row::Reading::time, std::nullopt},
      {"1 000 plugins, the click-to-selection cycle against the overview build", cycle, overview,
       Row::Reading::time, 3.0},
  };
  std::printf("== summary\n");
  const auto outcome = bench::runRows(rows, rounds, "The management screen");
  const auto spread = outcome.spreads.find(cycle.key());
  if (spread != outcome.spreads.end() && outcome.units.at(cycle.key()) == "ms") {
    const auto& ms = spread->second;
    std::printf("  the whole cycle: %.2f ms (min %.2f, max %.2f), %.1f%% of a 16 ms frame: %s\n",
                ms.median, ms.min, ms.max, 100 * ms.median / 16.0,
                ms.median <= 16.0 ? "met" : "NOT met");
  }
  return outcome.status;
}
