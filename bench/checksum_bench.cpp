// Folder fingerprints against baselines measured in the same run:
//   - one 256 MiB file, against OpenSSL's one-shot SHA-256 over the same bytes in memory
//     (target: at least 0.75 of its throughput);
//   - 10 000 files of 4 KiB, against a plain loop that lists the folder and, per file, does
//     lstat + open + read + close + one SHA-256 (target: at least 0.9 of its speed).
// The fixtures are made in a temporary folder at start and removed at the end. The ratios are
// printed after the benchmark table.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quillantra/checksum/checksum_file_loading.h"

namespace {

using quillantra::Folder;

constexpr std::size_t kLargeSize = std::size_t{256} << 20;
constexpr int kSmallCount = 10'000;
constexpr std::size_t kSmallSize = 4096;

std::string makeTemporaryFolder() {
  std::string pattern = "/tmp/quillantra-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

void removeTree(const std::string& path) {
  ::nftw(
      path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
      16, FTW_DEPTH | FTW_PHYS);
}

void writeFile(const std::string& path, const std::string& content) {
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

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const auto word = random();
    for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<char>(word >> (8 * b));
  }
  return bytes;
}

// Made on first use, so that a filtered run makes only what it needs.
class Fixtures {
 public:
  Fixtures() = default;
  Fixtures(const Fixtures&) = delete;
  Fixtures& operator=(const Fixtures&) = delete;
  ~Fixtures() { removeTree(root_); }

  const std::string& largeContent() {
    if (largeContent_.empty()) largeContent_ = randomBytes(kLargeSize, 1);
    return largeContent_;
  }
  const std::string& largeFolder() {
    if (largeFolder_.empty()) {
      largeFolder_ = root_ + "/large";
      ::mkdir(largeFolder_.c_str(), 0755);
      writeFile(largeFolder_ + "/data.bin", largeContent());
    }
    return largeFolder_;
  }
  const std::string& smallFolder() {
    if (smallFolder_.empty()) {
      smallFolder_ = root_ + "/small";
      ::mkdir(smallFolder_.c_str(), 0755);
      const std::string small = randomBytes(kSmallSize, 2);
      for (int i = 0; i < kSmallCount; ++i) {
        writeFile(smallFolder_ + "/file-" + std::to_string(i) + ".txt", small);
      }
    }
    return smallFolder_;
  }

 private:
  std::string root_ = makeTemporaryFolder();
  std::string largeContent_;
  std::string largeFolder_;
  std::string smallFolder_;
};

Fixtures& fixtures() {
  static Fixtures instance;
  return instance;
}

void oneShotSha256(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
  benchmark::DoNotOptimize(digest);
}

void BM_Large_InMemorySha256(benchmark::State& state) {
  const std::string& content = fixtures().largeContent();
  for (auto _ : state) oneShotSha256(content.data(), content.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}

void BM_Large_FolderFingerprint(benchmark::State& state) {
  const Folder folder = Folder::atPath(fixtures().largeFolder() + "/");
  for (auto _ : state) {
    auto checksum = quillantra::fingerprintFolder(folder);
    if (!checksum) state.SkipWithError(quillantra::describe(checksum.error()).c_str());
    benchmark::DoNotOptimize(checksum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeSize));
}

// The least a fingerprint of the folder's contents needs: list, and per file lstat, read
// whole, digest.
void BM_Small_PlainLoop(benchmark::State& state) {
  const std::string& folder = fixtures().smallFolder();
  std::vector<char> buffer(kSmallSize + 1);
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    std::size_t files = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const std::string path = folder + "/" + entry->d_name;
      struct stat status {};
      ::lstat(path.c_str(), &status);
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      std::size_t used = 0;
      for (ssize_t n; (n = ::read(fd, buffer.data() + used, buffer.size() - used)) > 0;) {
        used += static_cast<std::size_t>(n);
      }
      ::close(fd);
      oneShotSha256(buffer.data(), used);
      ++files;
    }
    ::closedir(dir);
    if (files != kSmallCount) state.SkipWithError("wrong number of files");
  }
  state.SetItemsProcessed(state.iterations() * kSmallCount);
}

void BM_Small_FolderFingerprint(benchmark::State& state) {
  const Folder folder = Folder::atPath(fixtures().smallFolder() + "/");
  for (auto _ : state) {
    auto checksum = quillantra::fingerprintFolder(folder);
    if (!checksum) state.SkipWithError(quillantra::describe(checksum.error()).c_str());
    benchmark::DoNotOptimize(checksum);
  }
  state.SetItemsProcessed(state.iterations() * kSmallCount);
}

// Each pair is measured in five rounds, interleaved at random with the others, and compared
// by medians: the machine's load changes while a run goes on.
BENCHMARK(BM_Large_InMemorySha256)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Large_FolderFingerprint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_FolderFingerprint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Shows the usual table and keeps each benchmark's median time for the summary.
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

void printRatio(const RecordingReporter& reporter, const char* label, const std::string& measured,
                const std::string& baseline, double target) {
  const auto m = reporter.medians.find(measured);
  const auto b = reporter.medians.find(baseline);
  if (m == reporter.medians.end() || b == reporter.medians.end()) return;
  const double ratio = b->second / m->second;  // speed relative to the baseline
  std::printf("%-54s %.2fx the baseline's speed (target >= %.2fx): %s\n", label, ratio, target,
              ratio >= target ? "met" : "NOT met");
}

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
  std::printf("\n");
  printRatio(reporter, "256 MiB file vs in-memory SHA-256:", "BM_Large_FolderFingerprint",
             "BM_Large_InMemorySha256", 0.75);
  printRatio(reporter,
             "10 000 files of 4 KiB vs plain lstat+read+hash loop:", "BM_Small_FolderFingerprint",
             "BM_Small_PlainLoop", 0.9);
  benchmark::Shutdown();
  return 0;
}
