// SPDX-License-Identifier: MIT
// UTF-8 to UTF-16: the library's converter against ICU's u_strFromUTF8WithSub (the same
// U+FFFD substitution) on each kind of writing, 64 KiB of text a call, both writing into a
// buffer made once. Printed after the table: the converter's speed as a multiple of ICU's,
// with its spread over the interleaved repetitions (target: >= 1.0 on every corpus, or the
// library should call ICU).

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "corpora.h"
#include "quillantra/text/internal/utf16.h"

namespace {

using quillantra::bench::converterCorpora;

constexpr std::size_t kTextBytes = 64 << 10;

void viaOurs(benchmark::State& state, std::string text) {
  std::vector<char16_t> buffer(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillantra::writeUtf8AsUtf16(text, buffer.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

void viaIcu(benchmark::State& state, std::string text) {
  std::vector<char16_t> buffer(text.size());
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(buffer.data(), static_cast<int32_t>(buffer.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU failed");
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& corpus : converterCorpora()) {
    const std::string text = quillantra::bench::repeatedText(corpus.unit, kTextBytes);
    if (quillantra::utf8ToUtf16(text) != [&] {
          std::u16string out(text.size(), u'\0');
          int32_t length = 0;
          UErrorCode status = U_ZERO_ERROR;
          u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                               static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
          out.resize(static_cast<std::size_t>(length));
          return out;
        }()) {
      std::fprintf(stderr, "the converters disagree on %s\n", corpus.name);
      return 1;
    }
    benchmark::RegisterBenchmark((std::string("Ours/") + corpus.name).c_str(), viaOurs, text)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark((std::string("Icu/") + corpus.name).c_str(), viaIcu, text)
        ->MinTime(0.2);
  }
  const auto times = quillantra::bench::runInterleaved(argc, argv);
  std::printf("\nUTF-8 to UTF-16, our converter's speed / ICU's (target >= 1.00x):\n");
  for (const auto& corpus : converterCorpora()) {
    const auto ratio = quillantra::bench::speedRatio(times, std::string("Ours/") + corpus.name,
                                                     std::string("Icu/") + corpus.name);
    std::printf("  %-10s %s\n", corpus.name, quillantra::bench::describe(ratio).c_str());
  }
  benchmark::Shutdown();
  return 0;
}
