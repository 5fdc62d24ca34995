// SPDX-License-Identifier: MIT
// A plugin folder of 50 000 files as a window meets it. Figures, each
// against listing the same tree with readdir alone in the same run:
//   the folders a window watches (pluginFolderTree) with one inotify watch each, which is all
//   the watching costs; one watch per file had stalled both windows for over 20 s;
//   loading the plugin (checksum of every file, manifest, script), the work a window does off
//   its thread when the folder changes.
// Target: watching within 4x the listing, and two watches whatever the number of files;
// loading is bound by reading and hashing the bytes. Each variant runs in its own process, in
// rounds; the folder is made by the first child that needs it and removed at the end.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "fair_rows.h"
#include "quillantra/host/folder_watcher.h"
#include "quillantra/host/plugin_folders.h"

namespace {

using namespace quillantra;

constexpr int kFiles = 50000;

class Fixture {
 public:
  static Fixture& shared() {
    static Fixture fixture;
    return fixture;
  }
  const std::string& plugins() const { return plugins_; }

 private:
  Fixture() : root_(bench::sharedFixtureRoot() + "/big"), plugins_(root_ + "/user") {
    if (bench::fixtureReady(root_)) return;
    ::mkdir(plugins_.c_str(), 0755);
    const std::string plugin = plugins_ + "/big";
    ::mkdir(plugin.c_str(), 0755);
    bench::writeFile(plugin + "/manifest.json",
                     R"({"name": "big", "title": "Big", "description": "", "version": "1.0.0",
      "releaseDate": "2024-01-01", "appVersion": "1.0.0", "authors": [],
      "input": {"notes": [], "text": []}, "output": {"insertText": true}, "dependencies": []})");
    bench::writeFile(plugin + "/main.js", "output.insert.text = 'x';\n");
    for (int i = 0; i < kFiles; ++i) {
      bench::writeFile(plugin + "/file" + std::to_string(i) + ".txt", "data " + std::to_string(i));
    }
    bench::markFixtureReady(root_);
  }
  std::string root_;
  std::string plugins_;
};

std::size_t countEntries(const std::string& folder) {
  std::size_t count = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ++count;
    if (entry->d_type == DT_DIR) count += countEntries(folder + "/" + name);
  }
  ::closedir(dir);
  return count;
}

void BM_Baseline_ListTree(benchmark::State& state) {
  const auto& fixture = Fixture::shared();
  for (auto _ : state) benchmark::DoNotOptimize(countEntries(fixture.plugins()));
}
BENCHMARK(BM_Baseline_ListTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WatchTree(benchmark::State& state) {
  const auto& fixture = Fixture::shared();
  std::size_t watches = 0;
  for (auto _ : state) {
    auto watcher = FolderWatcher::make();
    if (!watcher) return state.SkipWithError(watcher.error().describe().c_str());
    for (const auto& folder : pluginFolderTree({fixture.plugins()})) {
      if (!watcher->watch(folder)) return state.SkipWithError("a folder could not be watched");
    }
    watches = watcher->size();
  }
  state.counters["watches"] = static_cast<double>(watches);
}
BENCHMARK(BM_WatchTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadPlugin(benchmark::State& state) {
  const auto& fixture = Fixture::shared();
  for (auto _ : state) {
    const auto folders = loadPluginFolders({}, {fixture.plugins()});
    if (folders.plugins.size() != 1) {
      const std::string why = folders.errors.empty() ? "no plugin" : folders.errors.front();
      return state.SkipWithError(why.c_str());
    }
  }
}
BENCHMARK(BM_LoadPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  using bench::Row;
  using bench::Variant;
  int rounds = 0;
  if (const auto status = bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  const Variant list{"BM_Baseline_ListTree"};
  const std::vector<Row> rows = {
      {"a plugin of 50 000 files: watching its folders against listing the tree",
       Variant{"BM_WatchTree"}, list, Row::Reading::time, 4.0},
      {"a plugin of 50 000 files: loading it against listing the tree", Variant{"BM_LoadPlugin"},
       list, Row::Reading::time, std::nullopt},
  };
  std::printf("== summary\n");
  const auto outcome = bench::runRows(rows, rounds, "A big plugin folder");
  auto watcher = FolderWatcher::make();
  std::size_t watches = 0;
  if (watcher) {
    for (const auto& folder : pluginFolderTree({Fixture::shared().plugins()})) {
      watches += watcher->watch(folder) ? 1 : 0;
    }
  }
  std::printf("  a plugin of 50 000 files: %zu inotify watches (target: 2): %s\n", watches,
              watches == 2 ? "met" : "NOT met");
  return outcome.status;
}
