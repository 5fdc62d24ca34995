// SPDX-License-Identifier: MIT
// Folder fingerprints against baselines measured in the same run:
//   - one 256 MiB file, against OpenSSL's one-shot SHA-256 over the same bytes in memory
//     (target: at least 0.75 of its throughput);
//   - 10 000 files of 4 KiB, against a plain loop that computes the same fingerprint with
//     the least machinery: readdir, and per file lstat + open + read + close and the three
//     one-shot digests, then the sorted lines and their digest (target: at least 0.95 of its
//     speed). A loop that only reads and digests each file's content is shown beside it, for
//     the cost of the fingerprint's time digests and lines.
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

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "quillantra/checksum/internal/checksum_file_loading.h"

namespace {

using quillantra::Folder;
using quillantra::bench::makeTemporaryFolder;
using quillantra::bench::removeTree;
using quillantra::bench::writeFile;

constexpr std::size_t kLargeSize = std::size_t{256} << 20;
constexpr int kSmallCount = 10'000;
constexpr std::size_t kSmallSize = 4096;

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

// Fetched once, as the library does: EVP_sha256() in each call would look the algorithm up
// every time, which costs more than digesting a short text and would flatter the library.
const EVP_MD* sha256Algorithm() {
  static const EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return algorithm;
}

void oneShotSha256(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data, size, digest, &length, sha256Algorithm(), nullptr);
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

std::string hexDigest(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data, size, digest, &length, sha256Algorithm(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(2 * length, '\0');
  for (unsigned int i = 0; i < length; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return text;
}

// A file's content into the buffer with plain open, read and close; the number of bytes.
std::size_t readInto(const std::string& path, std::vector<char>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t used = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data() + used, buffer.size() - used)) > 0;) {
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return used;
}

// The folder fingerprint with the least machinery: plain system calls and one-shot digests,
// ASCII names sorted as bytes. Its value is checked against the library's.
std::string plainFingerprint(const std::string& folder, std::vector<char>& buffer) {
  std::vector<std::pair<std::string, std::string>> lines;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat status {};
    ::lstat(path.c_str(), &status);
    const std::size_t used = readInto(path, buffer);
    const std::string content = hexDigest(buffer.data(), used);
    char time[64];
    const double seconds = static_cast<double>(status.st_mtim.tv_sec) +
                           static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    char* end = std::to_chars(time, time + 60, seconds, std::chars_format::fixed).ptr;
    if (std::find(time, end, '.') == end) end = std::copy_n(".0", 2, end);
    const std::string joined =
        hexDigest(time, static_cast<std::size_t>(end - time)) + "," + content;
    lines.emplace_back(entry->d_name, hexDigest(joined.data(), joined.size()));
  }
  ::closedir(dir);
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& [name, value] : lines) {
    if (!text.empty()) text += '\n';
    text += name + "," + value;
  }
  return hexDigest(text.data(), text.size());
}

void BM_Small_PlainLoop(benchmark::State& state) {
  const std::string& folder = fixtures().smallFolder();
  std::vector<char> buffer(kSmallSize + 1);
  const auto expected = quillantra::fingerprintFolder(Folder::atPath(folder + "/"));
  if (!expected || plainFingerprint(folder, buffer) != expected->value()) {
    state.SkipWithError("the plain loop computes another value than the library");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(plainFingerprint(folder, buffer));
  state.SetItemsProcessed(state.iterations() * kSmallCount);
}

// Reading and digesting each file's content, and nothing else.
void BM_Small_ContentOnlyLoop(benchmark::State& state) {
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
      const std::size_t used = readInto(path, buffer);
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

// Each is measured in seven repetitions, interleaved at random with the others; the ratios
// pair repetitions that ran side by side: the machine's load changes while a run goes on.
BENCHMARK(BM_Large_InMemorySha256)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Large_FolderFingerprint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_ContentOnlyLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_FolderFingerprint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void printRatio(const quillantra::bench::Repetitions& times, const char* label,
                const std::string& measured, const std::string& baseline, double target) {
  const auto ratio = quillantra::bench::speedRatio(times, measured, baseline);
  std::printf("%-54s %s the baseline's speed (target >= %.2fx): %s\n", label,
              quillantra::bench::describe(ratio).c_str(), target,
              ratio.median >= target ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  const auto times = quillantra::bench::runInterleaved(argc, argv);
  std::printf("\n");
  printRatio(times, "256 MiB file vs in-memory SHA-256:", "BM_Large_FolderFingerprint",
             "BM_Large_InMemorySha256", 0.75);
  printRatio(times,
             "10 000 files of 4 KiB vs the plain fingerprint loop:", "BM_Small_FolderFingerprint",
             "BM_Small_PlainLoop", 0.95);
  const auto contentOnly = quillantra::bench::speedRatio(times, "BM_Small_FolderFingerprint",
                                                         "BM_Small_ContentOnlyLoop");
  std::printf("%-54s %s its speed (for information)\n",
              "10 000 files of 4 KiB vs reading and digesting content:",
              quillantra::bench::describe(contentOnly).c_str());
  benchmark::Shutdown();
  return 0;
}
