// SPDX-License-Identifier: MIT
// The notes-folder provider over 100 000 notes of 2 KB (205 MB):
//  - reading them all, against the least that job needs (one listing, then open, fstat, read
//    and close per note into a note value), on one thread and on as many as the provider uses;
//  - its share of a whole run of a plugin that reads every note;
//  - the peak resident size of `quillantra run` over the same notes, against their bytes, each
//    run in its own process.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "quillantra/host/notes_folder_input_provider.h"
#include "quillantra/host/timestamp_note_id_extractor.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/script/environment.h"

namespace {

using namespace quillantra;

constexpr int kNotes = 100000;
constexpr std::size_t kNoteSize = 2048;

struct Fixture {
  std::string root = bench::makeTemporaryFolder();
  std::string notes = root + "/notes";
  std::string plugin = root + "/plugin";
  std::string idle = root + "/idle";  // the same plugin, reading no notes
  Fixture() {
    ::mkdir(notes.c_str(), 0755);
    std::string content;
    while (content.size() < kNoteSize) content += "The quick brown fox jumps over the lazy dog. ";
    content.resize(kNoteSize - 1);
    content += '\n';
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
  }
  ~Fixture() { bench::removeTree(root); }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_ProviderReadsAllNotes(benchmark::State& state) {
  for (auto _ : state) {
    auto provider = NotesFolderInputProvider::load({fixture().notes, {}, {}, {}});
    auto notes = provider->notes(Manifest::Input::Selection::all);
    benchmark::DoNotOptimize(notes.data());
  }
}
BENCHMARK(BM_ProviderReadsAllNotes)->Unit(benchmark::kMillisecond);

// The threads the provider reads with: one per processor this process may run on, up to eight.
std::size_t providerThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(std::clamp(CPU_COUNT(&set), 1, 8));
}

// The least the job needs: one listing, then open, fstat, read and close per note into a note
// value, the notes split evenly over `threads` threads.
void plainRead(std::size_t threads) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(fixture().notes.c_str());
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  std::vector<Note> notes(names.size());
  const auto readPart = [&](std::size_t part) {
    for (std::size_t i = part; i < names.size(); i += threads) {
      std::string path = fixture().notes + "/" + names[i];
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
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < threads; ++part) helpers.emplace_back(readPart, part);
    readPart(0);
  }
  benchmark::DoNotOptimize(notes.data());
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) plainRead(1);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The same on as many threads as the provider uses here.
void BM_PlainReadInParallel(benchmark::State& state) {
  for (auto _ : state) plainRead(providerThreads());
}
BENCHMARK(BM_PlainReadInParallel)->Unit(benchmark::kMillisecond);

void BM_WholeRun(benchmark::State& state) {
  const auto plugin = Plugin::load(Folder::atPath(fixture().plugin));
  for (auto _ : state) {
    auto provider = NotesFolderInputProvider::load({fixture().notes, {}, {}, {}});
    auto environment =
        Environment::make(std::make_shared<NotesFolderInputProvider>(std::move(*provider)),
                          std::make_shared<TimestampNoteIDExtractor>(), std::nullopt);
    auto context = environment->context(plugin->manifest());
    auto effects = (*context)->execute(plugin->javaScript());
    benchmark::DoNotOptimize(effects.has_value());
  }
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

#ifdef QUILLANTRA_TOOL
// The peak resident size of one `quillantra run` of `plugin`, in KiB.
long peakOfRun(const std::string& plugin) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) ::_exit(127);
    ::execl(QUILLANTRA_TOOL, QUILLANTRA_TOOL, "run", plugin.c_str(), "--notes",
            fixture().notes.c_str(), static_cast<char*>(nullptr));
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

long medianPeak(const std::string& plugin) {
  std::vector<long> peaks;
  for (int i = 0; i < 3; ++i) peaks.push_back(peakOfRun(plugin));
  std::sort(peaks.begin(), peaks.end());
  return peaks[1];
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QUILLANTRA_TOOL
  // Before the benchmarks fill this process: a child's peak counts what it had before exec.
  const long peak = medianPeak(fixture().plugin);
  const long idle = medianPeak(fixture().idle);
#endif
  const auto medians = quillantra::bench::runInterleavedMedians(argc, argv);
  const double provider = medians.at("BM_ProviderReadsAllNotes");
  const double plain = medians.at("BM_PlainRead");
  const double run = medians.at("BM_WholeRun");
  std::printf("\n");
  const double parallel = medians.at("BM_PlainReadInParallel");
  std::printf("%-54s %.2fx the plain read's speed (for information)\n",
              "provider reading 100k notes of 2 KB", plain / provider);
  std::printf("%-54s %.2fx its speed (for information)\n",
              "  against the plain read on as many threads", parallel / provider);
  std::printf("%-54s %.0f%% of the run (target <= 15%%)\n", "provider's share of a whole run",
              100 * provider / run);
  std::printf("%-54s %.0f%% of the same run (for information)\n",
              "  the plain read on as many threads", 100 * parallel / run);
#ifdef QUILLANTRA_TOOL
  const double bytes = static_cast<double>(kNotes) * kNoteSize;
  std::printf("%-54s %.2fx the notes' bytes, %ld MiB (target <= 2.50x)\n",
              "peak resident size of quillantra run", peak * 1024.0 / bytes, peak / 1024);
  std::printf("%-54s %ld MiB (for information)\n", "the same run of a plugin reading no notes",
              idle / 1024);
#endif
  return 0;
}
