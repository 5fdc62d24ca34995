// SPDX-License-Identifier: MIT
// Folder fingerprints against baselines measured in the same run:
//   - one 256 MiB file, against OpenSSL's SHA-256 over the same bytes in memory (target: at
//     least 0.75 of its throughput);
//   - 10 000 files of 4 KiB, against a plain loop that computes the same fingerprint the
//     minimal way: one listing, per file one open relative to the folder and fstat on what was
//     opened, one read, and one digest context reused for every digest, then the sorted lines
//     and their digest (target: at least 0.95 of its speed). A loop that only reads and
//     digests each file's content the same way is shown beside it, for the cost of the
//     fingerprint's time digests and lines.
// Each variant runs in its own process, in rounds; the fixtures are made by the first child
// that needs them and removed at the end. The rows are printed after the table.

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
#include "fair_rows.h"
#include "plain_fingerprint.h"
#include "quillantra/checksum/internal/checksum_file_loading.h"

namespace {

using quillantra::Folder;
using quillantra::bench::Digester;
using quillantra::bench::makeTemporaryFolder;
using quillantra::bench::plainFingerprint;
using quillantra::bench::readInto;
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

  const std::string& largeContent() {
    if (largeContent_.empty()) largeContent_ = randomBytes(kLargeSize, 1);
    return largeContent_;
  }
  const std::string& largeFolder() {
    if (largeFolder_.empty()) {
      largeFolder_ = root_ + "/large";
      if (!quillantra::bench::fixtureReady(largeFolder_)) {
        writeFile(largeFolder_ + "/data.bin", largeContent());
        quillantra::bench::markFixtureReady(largeFolder_);
      }
    }
    return largeFolder_;
  }
  const std::string& smallFolder() {
    if (smallFolder_.empty()) {
      smallFolder_ = root_ + "/small";
      if (!quillantra::bench::fixtureReady(smallFolder_)) {
        const std::string small = randomBytes(kSmallSize, 2);
        for (int i = 0; i < kSmallCount; ++i) {
          writeFile(smallFolder_ + "/file-" + std::to_string(i) + ".txt", small);
        }
        quillantra::bench::markFixtureReady(smallFolder_);
      }
    }
    return smallFolder_;
  }

 private:
  std::string root_ = quillantra::bench::sharedFixtureRoot();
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

void BM_Small_PlainLoop(benchmark::State& state) {
  const std::string& folder = fixtures().smallFolder();
  std::vector<char> buffer(kSmallSize + 1);
  Digester digester;
  const auto expected = quillantra::fingerprintFolder(Folder::atPath(folder + "/"));
  if (!expected || plainFingerprint(folder, buffer, digester) != expected->value()) {
    state.SkipWithError("the plain loop computes another value than the library");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(plainFingerprint(folder, buffer, digester));
  state.SetItemsProcessed(state.iterations() * kSmallCount);
}

// Reading and digesting each file's content, and nothing else.
void BM_Small_ContentOnlyLoop(benchmark::State& state) {
  const std::string& folder = fixtures().smallFolder();
  std::vector<char> buffer(kSmallSize + 1);
  Digester digester;
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    std::size_t files = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      struct stat status {};
      const std::size_t used = readInto(::dirfd(dir), entry->d_name, status, buffer);
      unsigned char value[EVP_MAX_MD_SIZE];
      benchmark::DoNotOptimize(digester.digest(buffer.data(), used, value));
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

BENCHMARK(BM_Large_InMemorySha256)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Large_FolderFingerprint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_ContentOnlyLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Small_FolderFingerprint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  using quillantra::bench::Row;
  using quillantra::bench::Variant;
  int rounds = 0;
  if (const auto status = quillantra::bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  const std::vector<Row> rows = {
      {"256 MiB file against SHA-256 of the bytes in memory", Variant{"BM_Large_FolderFingerprint"},
       Variant{"BM_Large_InMemorySha256"}, Row::Reading::speed, 0.75},
      {"10 000 files of 4 KiB against the minimal fingerprint loop",
       Variant{"BM_Small_FolderFingerprint"}, Variant{"BM_Small_PlainLoop"}, Row::Reading::speed,
       0.95},
      {"10 000 files of 4 KiB against reading and digesting the content only",
       Variant{"BM_Small_FolderFingerprint"}, Variant{"BM_Small_ContentOnlyLoop"},
       Row::Reading::speed, std::nullopt},
  };
  std::printf("== summary\n");
  return quillantra::bench::runRows(rows, rounds, "Folder fingerprints").status;
}
