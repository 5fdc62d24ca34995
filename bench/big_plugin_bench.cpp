// SPDX-License-Identifier: MIT
// A plugin folder of 50 000 files as a window meets it. Figures, each
// against listing the same tree with readdir alone in the same run:
//   the folders a window watches (pluginFolderTree) with one inotify watch each, which is all
//   the watching costs; one watch per file had stalled both windows for over 20 s;
//   loading the plugin (checksum of every file, manifest, script), the work a window does off
//   its thread when the folder changes.
// Target: watching within 4x the listing, and two watches whatever the number of files;
// loading is bound by reading and hashing the bytes.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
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
  ~Fixture() { bench::removeTree(root_); }
  const std::string& plugins() const { return plugins_; }

 private:
  Fixture() : root_(bench::makeTemporaryFolder()), plugins_(root_ + "/user") {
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

BENCHMARK_MAIN();
