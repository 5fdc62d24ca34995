// Loading 1 000 small plugin folders against fingerprinting the same folders alone, in the
// same run (target: loading takes at most 1.5 times as long). The folders are made in a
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

#include "quillantra/checksum/checksum_file_loading.h"
#include "quillantra/manifest/manifest_decoding.h"
#include "quillantra/plugin/plugin.h"

namespace {

using quillantra::Folder;

constexpr int kPluginCount = 1000;

void writeFile(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 ||
      ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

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
    std::string pattern = "/tmp/quillantra-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    root_ = pattern;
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
  ~PluginFolders() {
    ::nftw(
        root_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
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

// Five rounds each, interleaved at random, compared by medians.
BENCHMARK(BM_DecodeManifests)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FingerprintFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LoadPlugins)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults that the command line may override.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions.data(), interleaving.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto load = reporter.medians.find("BM_LoadPlugins");
  const auto fingerprint = reporter.medians.find("BM_FingerprintFolders");
  if (load != reporter.medians.end() && fingerprint != reporter.medians.end()) {
    const double ratio = load->second / fingerprint->second;
    std::printf(
        "\nloading 1 000 plugin folders vs fingerprinting them:  %.2fx the time "
        "(target <= 1.50x): %s\n",
        ratio, ratio <= 1.5 ? "met" : "NOT met");
    const auto decode = reporter.medians.find("BM_DecodeManifests");
    if (decode != reporter.medians.end()) {
      std::printf(
          "of which decoding the manifests alone:                %.2fx the time of "
          "fingerprinting\n",
          decode->second / fingerprint->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
