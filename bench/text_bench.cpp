// SPDX-License-Identifier: MIT
// UTF-8 to UTF-16: the library's converter against ICU's u_strFromUTF8WithSub (the same
// U+FFFD substitution), both writing into a buffer made once:
//   - 64 KiB of text a call, on each kind of writing (target: >= 1.0 on every corpus, or the
//     library should call ICU);
//   - note by note, 64 notes of 2 KiB a call each, on the note corpora (ASCII, accented Latin,
//     and Cyrillic, Japanese and emoji mixed in every note), where a converter's cost of
//     starting and of changing between scripts shows.
// Each variant runs in its own process, in rounds; the rows are printed after the table.

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "corpora.h"
#include "fair_rows.h"
#include "quillantra/text/internal/utf16.h"

namespace {

using quillantra::bench::converterCorpora;
using quillantra::bench::noteCorpora;

constexpr std::size_t kTextBytes = 64 << 10;
constexpr std::size_t kNoteBytes = 2048;
constexpr std::size_t kNotes = 64;

std::size_t viaIcuOnce(const std::string& text, char16_t* buffer, std::size_t capacity) {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(buffer, static_cast<int32_t>(capacity), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  return U_FAILURE(status) ? std::size_t(-1) : static_cast<std::size_t>(length);
}

// Every text of `texts` converted in its own call, as the notes of a run are.
void viaOurs(benchmark::State& state, std::vector<std::string> texts) {
  std::vector<char16_t> buffer(texts.front().size());
  std::size_t bytes = 0;
  for (const auto& text : texts) bytes += text.size();
  for (auto _ : state) {
    for (const auto& text : texts) {
      benchmark::DoNotOptimize(quillantra::writeUtf8AsUtf16(text, buffer.data()));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void viaIcu(benchmark::State& state, std::vector<std::string> texts) {
  std::vector<char16_t> buffer(texts.front().size());
  std::size_t bytes = 0;
  for (const auto& text : texts) bytes += text.size();
  for (auto _ : state) {
    for (const auto& text : texts) {
      if (viaIcuOnce(text, buffer.data(), buffer.size()) == std::size_t(-1)) {
        state.SkipWithError("ICU failed");
      }
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

bool agree(const std::string& text) {
  std::u16string icu(text.size(), u'\0');
  icu.resize(viaIcuOnce(text, icu.data(), icu.size()));
  return quillantra::utf8ToUtf16(text) == icu;
}

}  // namespace

int main(int argc, char** argv) {
  using quillantra::bench::Row;
  using quillantra::bench::Variant;
  std::vector<Row> rows;
  const auto add = [&](const std::string& name, std::vector<std::string> texts) {
    for (const auto& text : texts) {
      if (!agree(text)) {
        std::fprintf(stderr, "the converters disagree on %s\n", name.c_str());
        std::exit(1);
      }
    }
    benchmark::RegisterBenchmark(("Ours/" + name).c_str(), viaOurs, texts)->MinTime(0.2);
    benchmark::RegisterBenchmark(("Icu/" + name).c_str(), viaIcu, texts)->MinTime(0.2);
    rows.push_back(Row{name + ", ours against ICU", Variant{"Ours/" + name}, Variant{"Icu/" + name},
                       Row::Reading::speed, 1.0});
  };
  for (const auto& corpus : converterCorpora()) {
    add(corpus.name, {quillantra::bench::repeatedText(corpus.unit, kTextBytes)});
  }
  for (const auto& corpus : noteCorpora()) {
    add(std::string("notes-") + corpus.name,
        std::vector<std::string>(kNotes, quillantra::bench::repeatedText(corpus.unit, kNoteBytes)));
  }
  int rounds = 0;
  if (const auto status = quillantra::bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  std::printf("== summary\n");
  return quillantra::bench::runRows(rows, rounds, "UTF-8 to UTF-16, our converter against ICU")
      .status;
}
