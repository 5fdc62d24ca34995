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
//    run in its own process; and of `quillantra run --isolated`, the tool's and its runner's
//    peaks together.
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
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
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
// The peak resident size of one run of a program, in KiB.
long peakOf(const std::vector<std::string>& command) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) ::_exit(127);
    std::vector<char*> args;
    for (const std::string& word : command) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", command[0].c_str());
    std::exit(1);
  }
  return usage.ru_maxrss;
}

// The peak resident size of one `quillantra run` of `plugin`, in KiB.
long peakOfRun(const std::string& plugin, const std::string& notes) {
  return peakOf({QUILLANTRA_TOOL, "run", plugin, "--notes", notes});
}

// A process's high-water mark of resident memory, in KiB; 0 once it is gone.
long highWaterMark(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The processes that any thread of `pid` started.
std::set<pid_t> childrenOf(pid_t pid) {
  std::set<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return children;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream file(tasks + "/" + entry->d_name + "/children");
    for (pid_t child = 0; file >> child;) children.insert(child);
  }
  ::closedir(dir);
  return children;
}

// The peaks of one `quillantra run --isolated` of `plugin`, in KiB: the tool's own, and its
// runner's (the largest of its children's). Each is its process's high-water mark, read while
// the run goes on, every 2 ms: a mark only grows, so the last reading before the process ends
// misses at most its last 2 ms, which are spent handing the result over and printing it.
// (The kernel's figure at the end is no help: it gives the larger of the two, not both.)
std::pair<long, long> peaksOfIsolatedRun(const std::string& plugin, const std::string& notes) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) ::_exit(127);
    ::execl(QUILLANTRA_TOOL, QUILLANTRA_TOOL, "run", plugin.c_str(), "--notes", notes.c_str(),
            "--isolated", "--memory-limit", "0", "--wall-limit", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  long host = 0;
  std::map<pid_t, long> runners;
  int status = 0;
  for (;;) {
    host = std::max(host, highWaterMark(child));
    for (const pid_t runner : childrenOf(child)) {
      runners[runner] = std::max(runners[runner], highWaterMark(runner));
    }
    if (::waitpid(child, &status, WNOHANG) == child) break;
    ::usleep(2000);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quillantra run --isolated failed\n");
    std::exit(1);
  }
  long runner = 0;
  for (const auto& [pid, peak] : runners) runner = std::max(runner, peak);
  return {host, runner};
}

// Each corpus's peaks, three runs each taken in turn with the others: min/median/max.
void printPeaks() {
  std::map<std::string, std::vector<double>> ratios, idle, floors, isolatedRatios, hosts, runners;
  const double bytes = static_cast<double>(kNotes) * kNoteSize;
  for (int round = 0; round < 3; ++round) {
    for (const auto& corpus : bench::noteCorpora()) {
      const Fixture& f = fixture(corpus.name);
      ratios[corpus.name].push_back(static_cast<double>(peakOfRun(f.plugin, f.notes)) * 1024 /
                                    bytes);
      idle[corpus.name].push_back(static_cast<double>(peakOfRun(f.idle, f.notes)) / 1024);
      floors[corpus.name].push_back(
          static_cast<double>(peakOf({QUILLANTRA_NOTE_STRINGS_FLOOR, f.notes})) * 1024 / bytes);
      const auto [host, runner] = peaksOfIsolatedRun(f.plugin, f.notes);
      isolatedRatios[corpus.name].push_back(static_cast<double>(host + runner) * 1024 / bytes);
      hosts[corpus.name].push_back(static_cast<double>(host) / 1024);
      runners[corpus.name].push_back(static_cast<double>(runner) / 1024);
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
  std::printf(
      "The floor: a program of the engine and ICU alone that makes the same engine strings and"
      " note objects as it reads the notes, holding no note twice:\n");
  for (const auto& corpus : bench::noteCorpora()) {
    std::printf("  %-9s peak / the notes' bytes %s\n", corpus.name,
                bench::describe(bench::spreadOf(floors[corpus.name])).c_str());
  }
  std::printf("The same isolated, the tool's peak and its runner's together:\n");
  for (const auto& corpus : bench::noteCorpora()) {
    const auto ratio = bench::spreadOf(isolatedRatios[corpus.name]);
    std::printf(
        "  %-9s (host + runner) / the notes' bytes %s (target <= 2.50: %s); host %.0f MiB,"
        " runner %.0f MiB\n",
        corpus.name, bench::describe(ratio).c_str(), ratio.median <= 2.5 ? "met" : "NOT met",
        bench::spreadOf(hosts[corpus.name]).median, bench::spreadOf(runners[corpus.name]).median);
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
  int rounds = 0;
  if (const auto status = bench::childOrRounds(argc, argv, 5, rounds)) return *status;
  std::printf("== summary\n");
  const int status = bench::runRows(rows, rounds, "Notes-folder input").status;
#ifdef QUILLANTRA_TOOL
  printPeaks();
#endif
  return status;
}
