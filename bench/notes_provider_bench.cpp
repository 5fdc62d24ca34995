// SPDX-License-Identifier: MIT
// The notes-folder provider over 100 000 notes of 2 KiB, in three corpora (ASCII, accented
// Latin, and Cyrillic, Japanese and emoji mixed in every note):
//  - reading them all, against the least that job needs (one listing, then open, fstat, read
//    and close per note into a note value) on the same threads as the provider, and both on
//    one processor;
//  - its share of a whole run of a plugin that reads every note;
//  - a whole run's note input (reading, converting and handing the notes to the engine, and
//    a script that touches each), against the machine's floor for the same notes: the plain
//    read and ICU's conversion of every text, on the same threads, and both on one processor;
//  - the peak resident size of `quillantra run` over the same notes, against their bytes, each
//    run in its own process.
// Each variant runs in its own process, in rounds; the rows are printed after the table.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "corpora.h"
#include "fair_rows.h"
#include "quillantra/host/notes_folder_input_provider.h"
#include "quillantra/host/timestamp_note_id_extractor.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/script/environment.h"

namespace {

using namespace quillantra;

constexpr int kNotes = 100000;
constexpr std::size_t kNoteSize = 2048;

// The notes of one corpus, and two plugins beside them: one summing every note's length, one
// reading no notes. Made by the first process that needs them, kept for the others.
struct Fixture {
  std::string root;
  std::string notes, plugin, idle;
  explicit Fixture(const bench::Corpus& corpus)
      : root(bench::sharedFixtureRoot() + "/" + corpus.name),
        notes(root + "/notes"),
        plugin(root + "/plugin"),
        idle(root + "/idle") {
    if (bench::fixtureReady(root)) return;
    ::mkdir(notes.c_str(), 0755);
    const std::string content = bench::repeatedText(corpus.unit, kNoteSize);
    for (int i = 0; i < kNotes; ++i) {
      bench::writeFile(notes + "/" + std::to_string(202101010000LL + i) + " note.md", content);
    }
    const auto write = [](const std::string& folder, const char* notesInput) {
      ::mkdir(folder.c_str(), 0755);
      bench::writeFile(
          folder + "/manifest.json",
          std::string(R"({"name": "sum", "title": "Sum", "description": "",
        "version": "1.0.0", "releaseDate": "2024-01-01", "appVersion": "1.0", "authors": [],
        "input": {"notes": [)") +
              notesInput +
              R"(], "text": []}, "output": {"insertText": true}, "dependencies": []})");
      bench::writeFile(folder + "/main.js",
                       "let n = 0; for (const note of (input.notes ? input.notes.all : []))"
                       " n += note.content.length; output.insert.text = String(n);");
    };
    write(plugin, R"("all")");
    write(idle, "");
    bench::markFixtureReady(root);
  }
};

const Fixture& fixture(const std::string& corpus) {
  static std::map<std::string, Fixture> fixtures;
  auto found = fixtures.find(corpus);
  if (found == fixtures.end()) {
    for (const auto& c : bench::noteCorpora()) {
      if (corpus == c.name) found = fixtures.emplace(corpus, Fixture(c)).first;
    }
  }
  return found->second;
}

void providerReadsAllNotes(benchmark::State& state, std::string corpus) {
  const Fixture& f = fixture(corpus);
  for (auto _ : state) {
    auto provider = NotesFolderInputProvider::load({f.notes, {}, {}, {}});
    auto notes = provider->notes(Manifest::Input::Selection::all);
    if (notes.size() != static_cast<std::size_t>(kNotes)) state.SkipWithError("notes lost");
    benchmark::DoNotOptimize(notes.data());
  }
}

// The threads the provider reads with: one per processor this process may run on, up to eight.
std::size_t providerThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(std::clamp(CPU_COUNT(&set), 1, 8));
}

// The least the job needs: one listing, then open, fstat, read and close per note into a note
// value, the notes split evenly over the provider's threads; `each` is then called on every
// note by the thread that read it.
void plainRead(const std::string& folder, const std::function<void(const Note&)>& each) {
  const std::size_t threads = providerThreads();
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  std::vector<Note> notes(names.size());
  const auto readPart = [&](std::size_t part) {
    for (std::size_t i = part; i < names.size(); i += threads) {
      std::string path = folder + "/" + names[i];
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      struct stat status {};
      ::fstat(fd, &status);
      std::string content;
      content.resize_and_overwrite(static_cast<std::size_t>(status.st_size),
                                   [&](char* buffer, std::size_t size) {
                                     return static_cast<std::size_t>(::read(fd, buffer, size));
                                   });
      ::close(fd);
      notes[i] = Note{std::move(path), names[i], std::move(content)};
      if (each) each(notes[i]);
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < threads; ++part) helpers.emplace_back(readPart, part);
    readPart(0);
  }
  benchmark::DoNotOptimize(notes.data());
}

void plainReadAllNotes(benchmark::State& state, std::string corpus) {
  const Fixture& f = fixture(corpus);
  for (auto _ : state) plainRead(f.notes, nullptr);
}

// The machine's floor for a run's note input: the plain read, and each of the note's three
// texts converted to UTF-16 by ICU, on the same threads.
void floorReadAndConvert(benchmark::State& state, std::string corpus) {
  const Fixture& f = fixture(corpus);
  const auto convert = [](const Note& note) {
    thread_local std::vector<char16_t> buffer(kNoteSize * 2);
    for (const std::string* text : {&note.path, &note.filename, &note.content}) {
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      if (buffer.size() < text->size()) buffer.resize(text->size());
      u_strFromUTF8WithSub(buffer.data(), static_cast<int32_t>(buffer.size()), &length,
                           text->data(), static_cast<int32_t>(text->size()), 0xFFFD, nullptr,
                           &status);
      benchmark::DoNotOptimize(length);
    }
  };
  for (auto _ : state) plainRead(f.notes, convert);
}

void wholeRun(benchmark::State& state, std::string corpus) {
  const Fixture& f = fixture(corpus);
  const auto plugin = Plugin::load(Folder::atPath(f.plugin));
  for (auto _ : state) {
    auto provider = NotesFolderInputProvider::load({f.notes, {}, {}, {}});
    auto environment =
        Environment::make(std::make_shared<NotesFolderInputProvider>(std::move(*provider)),
                          std::make_shared<TimestampNoteIDExtractor>(), std::nullopt);
    auto context = environment->context(plugin->manifest());
    auto effects = (*context)->execute(plugin->javaScript());
    if (!effects) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(effects.has_value());
  }
}

#ifdef QUILLANTRA_TOOL
// The peak resident size of one `quillantra run` of `plugin`, in KiB.
long peakOfRun(const std::string& plugin, const std::string& notes) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) ::_exit(127);
    ::execl(QUILLANTRA_TOOL, QUILLANTRA_TOOL, "run", plugin.c_str(), "--notes", notes.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quillantra run failed\n");
    std::exit(1);
  }
  return usage.ru_maxrss;
}

// Each corpus's peak, three runs each taken in turn with the others: min/median/max.
void printPeaks() {
  std::map<std::string, std::vector<double>> ratios, idle;
  for (int round = 0; round < 3; ++round) {
    for (const auto& corpus : bench::noteCorpora()) {
      const Fixture& f = fixture(corpus.name);
      const double bytes = static_cast<double>(kNotes) * kNoteSize;
      ratios[corpus.name].push_back(static_cast<double>(peakOfRun(f.plugin, f.notes)) * 1024 /
                                    bytes);
      idle[corpus.name].push_back(static_cast<double>(peakOfRun(f.idle, f.notes)) / 1024);
    }
  }
  std::printf(
      "\nPeak resident size of quillantra run over 100 000 notes of 2 KiB (each run its"
      " own process, 3 rounds):\n");
  for (const auto& corpus : bench::noteCorpora()) {
    const auto ratio = bench::spreadOf(ratios[corpus.name]);
    std::printf(
        "  %-9s peak / the notes' bytes %s (target <= 2.00: %s); a plugin reading no"
        " notes %.0f MiB\n",
        corpus.name, bench::describe(ratio).c_str(), ratio.median <= 2.0 ? "met" : "NOT met",
        bench::spreadOf(idle[corpus.name]).median);
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using bench::Row;
  using bench::Variant;
  std::vector<Row> rows;
  for (const auto& corpus : bench::noteCorpora()) {
    const std::string c = corpus.name;
    benchmark::RegisterBenchmark(("Provider/" + c).c_str(), providerReadsAllNotes, c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PlainRead/" + c).c_str(), plainReadAllNotes, c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Floor/" + c).c_str(), floorReadAndConvert, c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("WholeRun/" + c).c_str(), wholeRun, c)
        ->Unit(benchmark::kMillisecond);
    for (const bool one : {false, true}) {
      const std::string on = one ? ", one processor" : ", same threads";
      rows.push_back({c + ": provider against the plain read" + on, Variant{"Provider/" + c, one},
                      Variant{"PlainRead/" + c, one}, Row::Reading::speed, std::nullopt});
      rows.push_back({c + ": a whole run's note input against the floor (read + ICU)" + on,
                      Variant{"WholeRun/" + c, one}, Variant{"Floor/" + c, one}, Row::Reading::time,
                      1.5});
    }
    rows.push_back({c + ": provider's share of a whole run", Variant{"Provider/" + c},
                    Variant{"WholeRun/" + c}, Row::Reading::time, 0.15});
  }
  if (const auto status = bench::runVariantIfChild(argc, argv)) return *status;
  std::vector<char*> args(argv, argv + argc);
  const int rounds = bench::roundsOption(args, 5);
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: %s [--rounds=N]\n", argv[0]);
    return 2;
  }
  std::printf("== summary\n");
  const int status = bench::runRows(rows, rounds, "Notes-folder input").status;
#ifdef QUILLANTRA_TOOL
  printPeaks();
#endif
  return status;
}
