// SPDX-License-Identifier: MIT
// Loading 1 000 small plugin folders against fingerprinting the same folders alone (target:
// loading takes at most 1.3 times as long), in a process and as whole processes:
// `quillantra plugins` over the folders against a process that only fingerprints them.
// Each variant runs in its own process, in rounds; the folders are made by the first child that
// needs them and removed at the end. The rows are printed after the table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_plugin_folders.h"
#include "bench_support.h"
#include "fair_rows.h"
#include "plain_fingerprint.h"
#include "quillantra/checksum/internal/checksum_file_loading.h"
#include "quillantra/manifest/internal/manifest_decoding.h"
#include "quillantra/plugin/plugin.h"

namespace {

using quillantra::Folder;

constexpr int kPluginCount = 1000;

std::string manifest(int index) {
  return quillantra::bench::benchPluginManifest(index, "Benchmark Plugin " + std::to_string(index));
}

class PluginFolders {
 public:
  PluginFolders() {
    root_ = quillantra::bench::sharedFixtureRoot() + "/plugins";
    const bool ready = quillantra::bench::fixtureReady(root_);
    for (int i = 0; i < kPluginCount; ++i) {
      const std::string path = root_ + "/plugin-" + std::to_string(i);
      if (!ready) {
        quillantra::bench::writeBenchPluginFolder(path, i, "Benchmark Plugin " + std::to_string(i));
      }
      folders_.push_back(Folder::atPath(path + "/"));
    }
    if (!ready) quillantra::bench::markFixtureReady(root_);
  }
  PluginFolders(const PluginFolders&) = delete;
  PluginFolders& operator=(const PluginFolders&) = delete;
  [[nodiscard]] const std::string& root() const { return root_; }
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

BENCHMARK(BM_DecodeManifests)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FingerprintFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LoadPlugins)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  using quillantra::bench::Row;
  using quillantra::bench::Variant;
#ifdef QUILLANTRA_TOOL
  quillantra::bench::registerJob("Process_Plugins", [] {
    return quillantra::bench::commandTime(
        {QUILLANTRA_TOOL, "plugins", "--user", pluginFolders().root()}, 5);
  });
  quillantra::bench::registerJob("Process_FingerprintsOnly", [] {
    return quillantra::bench::commandTime({QUILLANTRA_FINGERPRINT_FLOOR, pluginFolders().root()},
                                          5);
  });
#endif
  int rounds = 0;
  if (const auto status = quillantra::bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  {
    // The floor computes the library's value, or it would not be a floor.
    std::vector<char> buffer(1 << 20);
    quillantra::bench::Digester digester;
    const Folder& first = pluginFolders().folders().front();
    const auto expected = quillantra::fingerprintFolder(first);
    if (!expected ||
        quillantra::bench::plainFingerprint(first.path(), buffer, digester) != expected->value()) {
      std::fprintf(stderr, "the plain fingerprint differs from the library's\n");
      return 1;
    }
  }
  std::vector<Row> rows = {
      {"loading 1 000 plugin folders against fingerprinting them", Variant{"BM_LoadPlugins"},
       Variant{"BM_FingerprintFolders"}, Row::Reading::time, 1.3},
      {"  of which decoding the manifests alone", Variant{"BM_DecodeManifests"},
       Variant{"BM_FingerprintFolders"}, Row::Reading::time, std::nullopt},
  };
#ifdef QUILLANTRA_TOOL
  rows.push_back(
      {"quillantra plugins over 1 000 folders against a process that only"
       " fingerprints them",
       Variant{"Process_Plugins"}, Variant{"Process_FingerprintsOnly"}, Row::Reading::time, 1.3});
#endif
  std::printf("== summary\n");
  return quillantra::bench::runRows(rows, rounds, "Plugin loading").status;
}
