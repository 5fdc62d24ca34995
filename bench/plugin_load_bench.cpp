// SPDX-License-Identifier: MIT
// Loading 1 000 small plugin folders against fingerprinting the same folders alone, in the
// same run (target: loading takes at most 1.3 times as long). The folders are made in a
// temporary folder at start and removed at the end; the ratio is printed after the table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "quillantra/checksum/internal/checksum_file_loading.h"
#include "quillantra/manifest/internal/manifest_decoding.h"
#include "quillantra/plugin/plugin.h"

namespace {

using quillantra::Folder;
using quillantra::bench::writeFile;

constexpr int kPluginCount = 1000;

std::string manifest(int index) {
  return R"({
  "name": "org.example.bench.plugin-)" +
         std::to_string(index) + R"(",
  "title": "Benchmark Plugin )" +
         std::to_string(index) + R"(",
  "description": "Joins the selected notes into one new note.",
  "version": "1.2.3",
  "releaseDate": "2021-03-04",
  "appVersion": "1.6.0",
  "authors": [{"name": "Example Author"}],
  "input": {"notes": ["selected"], "text": ["all"]},
  "output": {"newFile": true, "onCompletion": "showFileInNewTab", "insertText": true},
  "dependencies": []
}
)";
}

constexpr const char* kScript = R"(const notes = input.notes.selected;
output.newFile.content = notes.map((note) => "# " + note.filename + "\n\n" + note.content).join("\n\n");
output.insertText = "merged " + notes.length + " notes";
)";

class PluginFolders {
 public:
  PluginFolders() {
    root_ = quillantra::bench::makeTemporaryFolder();
    for (int i = 0; i < kPluginCount; ++i) {
      const std::string path = root_ + "/plugin-" + std::to_string(i);
      ::mkdir(path.c_str(), 0755);
      writeFile(path + "/manifest.json", manifest(i));
      writeFile(path + "/main.js", kScript);
      folders_.push_back(Folder::atPath(path + "/"));
    }
  }
  PluginFolders(const PluginFolders&) = delete;
  PluginFolders& operator=(const PluginFolders&) = delete;
  ~PluginFolders() { quillantra::bench::removeTree(root_); }
  [[nodiscard]] const std::vector<Folder>& folders() const { return folders_; }

 private:
  std::string root_;
  std::vector<Folder> folders_;
};

const PluginFolders& pluginFolders() {
  static const PluginFolders instance;
  return instance;
}

void BM_FingerprintFolders(benchmark::State& state) {
  const auto& folders = pluginFolders().folders();
  for (auto _ : state) {
    for (const Folder& folder : folders) {
      auto checksum = quillantra::fingerprintFolder(folder);
      if (!checksum) state.SkipWithError(quillantra::describe(checksum.error()).c_str());
      benchmark::DoNotOptimize(checksum);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPluginCount);
}

void BM_LoadPlugins(benchmark::State& state) {
  const auto& folders = pluginFolders().folders();
  for (auto _ : state) {
    for (const Folder& folder : folders) {
      auto plugin = quillantra::Plugin::load(folder);
      if (!plugin) state.SkipWithError(plugin.error().describe().c_str());
      benchmark::DoNotOptimize(plugin);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPluginCount);
}

// Not a target of its own: shows how much of a load is decoding the manifest, from bytes in
// memory.
void BM_DecodeManifests(benchmark::State& state) {
  std::vector<std::string> manifests;
  for (int i = 0; i < kPluginCount; ++i) manifests.push_back(manifest(i));
  for (auto _ : state) {
    for (const std::string& bytes : manifests) {
      auto decoded = quillantra::decodeManifest(bytes);
      if (!decoded) state.SkipWithError(decoded.error().describe().c_str());
      benchmark::DoNotOptimize(decoded);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPluginCount);
}

// Seven repetitions each, interleaved at random; ratios pair repetitions side by side.
BENCHMARK(BM_DecodeManifests)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FingerprintFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LoadPlugins)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  using quillantra::bench::describe;
  using quillantra::bench::speedRatio;
  const auto times = quillantra::bench::runInterleaved(argc, argv);
  if (times.contains("BM_LoadPlugins") && times.contains("BM_FingerprintFolders")) {
    // Time ratios: how many times the fingerprint's time a load takes.
    const auto load = speedRatio(times, "BM_FingerprintFolders", "BM_LoadPlugins");
    std::printf(
        "\nloading 1 000 plugin folders vs fingerprinting them:  %s the time (target <= 1.30x): "
        "%s\n",
        describe(load).c_str(), load.median <= 1.3 ? "met" : "NOT met");
    if (times.contains("BM_DecodeManifests")) {
      std::printf(
          "of which decoding the manifests alone:                %s the time\n",
          describe(speedRatio(times, "BM_FingerprintFolders", "BM_DecodeManifests")).c_str());
    }
  }
  benchmark::Shutdown();
  return 0;
}
