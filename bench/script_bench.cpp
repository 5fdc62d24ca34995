// SPDX-License-Identifier: MIT
// Script runtime benchmarks. Every figure is a ratio against a baseline measured in this run,
// printed with its spread (min/median/max) over interleaved repetitions or rounds:
//   P1      one trivial run (a new context and one execute) against the least the same job
//           needs on the raw C API in one shared context group (and, for reference, with a
//           fresh VM per run), and against Node's vm module (bench/node_vm_peer.js); seven
//           repetitions, interleaved at random.
//   P2      "all notes" input of 1 000, 10 000 and 100 000 notes of 2 KiB in three corpora
//           (ASCII; Latin with accents; Cyrillic, Japanese and emoji), a script summing content
//           lengths. Every measurement runs in a process of its own (these runs make hundreds
//           of megabytes of garbage, and a collection in one process would also sweep the
//           other's), in rounds that take the variants in turn: the runtime on a context made
//           once; the raw baseline, written on the plain C API with its own plain converter and
//           nothing it does not need; the runtime with a context per run; the Node vm peer.
//           A process's figure is its median run; against Node, the mean run (which keeps the
//           runs that paid for a collection) is printed too, for information.
//   memory  8 consecutive runs over 100 000 notes in a child process: peak resident memory
//           against the notes' bytes, and the slowest run against the median.
//   leaks   100 000 trivial runs in a child process: the resident memory curve.
//   budget  while (true) {} under a 0.1 s limit: how long until the run fails.
// Options besides Google Benchmark's: --rounds=N (P2 rounds, default 5), --p2-sizes=1000,...,
// --p2-corpora=ascii,..., --no-node, --no-children (skip memory, leaks and budget).

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_manifests.h"
#include "bench_support.h"
#include "corpora.h"
#include "quillantra/script/environment.h"
#include "quillantra/text/internal/utf16.h"

namespace {

using namespace quillantra;
using Selection = Manifest::Input::Selection;

// --- Shared data ---

std::string_view corpusUnit(const std::string& name) {
  for (const auto& corpus : bench::noteCorpora()) {
    if (name == corpus.name) return corpus.unit;
  }
  std::fprintf(stderr, "unknown corpus %s\n", name.c_str());
  std::exit(2);
}

std::string noteContent(const std::string& corpus) {
  return bench::repeatedText(corpusUnit(corpus), 2048);
}

std::vector<Note> makeNotes(std::size_t count, const std::string& corpus) {
  const std::string content = noteContent(corpus);
  std::vector<Note> notes;
  notes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    notes.push_back(
        Note{"/notes/" + std::to_string(i) + ".md", std::to_string(i) + ".md", content});
  }
  return notes;
}

// What the sum script gives for `count` notes: their UTF-16 lengths.
std::string expectedSum(std::size_t count, const std::string& corpus) {
  return std::to_string(count * utf8ToUtf16(noteContent(corpus)).size());
}

std::size_t bytesOf(const std::vector<Note>& notes) {
  std::size_t bytes = 0;
  for (const Note& n : notes) bytes += n.path.size() + n.filename.size() + n.content.size();
  return bytes;
}

const char* const kTrivialScript = "output.insert.text = input.text.selected";
// In a function, so that the same context can run it again.
const char* const kSumScript =
    "(() => { let n = 0; for (const note of input.notes.all) n += note.content.length;"
    "output.insert.text = String(n); })();";

// A host that makes its notes when asked, as one reading files would: the only copy is the
// one the context keeps.
class BenchProvider : public InputProvider {
 public:
  BenchProvider(std::size_t count, std::string corpus)
      : count_(count), corpus_(std::move(corpus)) {}
  std::vector<Note> notes(Selection) override { return makeNotes(count_, corpus_); }
  std::optional<std::string> text(Selection) override { return "selected words"; }

 private:
  std::size_t count_;
  std::string corpus_;
};

class NoIDs : public ExtractsNoteID {
 public:
  std::optional<std::string> extractNoteID(const std::string&) override { return std::nullopt; }
};

// --- The raw C API baseline: the least each job needs ---

namespace raw {

JSStringRef name(const char* text) { return JSStringCreateWithUTF8CString(text); }

struct Names {
  JSStringRef input = name("input"), output = name("output"), utils = name("utils");
  JSStringRef notes = name("notes"), text = name("text"), all = name("all"),
              selected = name("selected");
  JSStringRef path = name("path"), filename = name("filename"), content = name("content");
};
const Names& names() {
  static const Names n;
  return n;
}

// The plain converter a C API user would write for the same job: one character at a time,
// each sequence checked, and U+FFFD for a byte that starts none (the corpora are well-formed,
// so how far a substitution reaches does not matter here).
std::size_t plainUtf8ToUtf16(std::string_view utf8, char16_t* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  char16_t* d = out;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      *d++ = c;
      i += 1;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF && i + 1 < n && continuation(s[i + 1])) {
      *d++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    if (c >= 0xE0 && c <= 0xEF && i + 2 < n && continuation(s[i + 1]) && continuation(s[i + 2])) {
      const unsigned cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        *d++ = static_cast<char16_t>(cp);
        i += 3;
        continue;
      }
    }
    if (c >= 0xF0 && c <= 0xF4 && i + 3 < n && continuation(s[i + 1]) && continuation(s[i + 2]) &&
        continuation(s[i + 3])) {
      const unsigned cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) |
                          ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        *d++ = static_cast<char16_t>(0xD7C0 + (cp >> 10));
        *d++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        i += 4;
        continue;
      }
    }
    *d++ = 0xFFFD;
    i += 1;
  }
  return static_cast<std::size_t>(d - out);
}

// The buffer grows to the longest text and is reused; it is never cleared.
JSValueRef string(JSContextRef ctx, std::string_view utf8, std::vector<char16_t>& buffer) {
  if (buffer.size() < utf8.size()) buffer.resize(utf8.size());
  const std::size_t length = plainUtf8ToUtf16(utf8, buffer.data());
  JSStringRef s =
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(buffer.data()), length);
  JSValueRef v = JSValueMakeString(ctx, s);
  JSStringRelease(s);
  return v;
}

std::string utf8(JSContextRef ctx, JSValueRef value) {
  JSStringRef s = JSValueToStringCopy(ctx, value, nullptr);
  std::string out = utf16ToUtf8(std::u16string_view(
      reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(s)), JSStringGetLength(s)));
  JSStringRelease(s);
  return out;
}

struct Insert {
  std::string text;
  bool changed = false;
};
struct Output {
  JSObjectRef insert;
};

JSValueRef getText(JSContextRef ctx, JSObjectRef object, JSStringRef, JSValueRef*) {
  std::vector<char16_t> buffer;
  return string(ctx, static_cast<Insert*>(JSObjectGetPrivate(object))->text, buffer);
}
bool setText(JSContextRef ctx, JSObjectRef object, JSStringRef, JSValueRef value, JSValueRef*) {
  auto* insert = static_cast<Insert*>(JSObjectGetPrivate(object));
  insert->text = utf8(ctx, value);
  insert->changed = true;
  return true;
}
JSValueRef getInsert(JSContextRef, JSObjectRef object, JSStringRef, JSValueRef*) {
  return static_cast<Output*>(JSObjectGetPrivate(object))->insert;
}
JSValueRef getUndefined(JSContextRef ctx, JSObjectRef, JSStringRef, JSValueRef*) {
  return JSValueMakeUndefined(ctx);
}
JSValueRef extractNoteID(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                         JSValueRef*) {
  return JSValueMakeUndefined(ctx);
}

JSClassRef makeClass(const char* className, const JSStaticValue* values,
                     const JSStaticFunction* functions) {
  JSClassDefinition d = kJSClassDefinitionEmpty;
  d.className = className;
  d.staticValues = values;
  d.staticFunctions = functions;
  return JSClassCreate(&d);
}
constexpr JSPropertyAttributes kRO = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;
JSClassRef insertClass() {
  static const JSStaticValue v[] = {{"text", getText, setText, kJSPropertyAttributeDontDelete},
                                    {nullptr, nullptr, nullptr, 0}};
  static JSClassRef c = makeClass("Insert", v, nullptr);
  return c;
}
JSClassRef outputClass() {
  static const JSStaticValue v[] = {{"newFile", getUndefined, nullptr, kRO},
                                    {"changeFile", getUndefined, nullptr, kRO},
                                    {"insert", getInsert, nullptr, kRO},
                                    {nullptr, nullptr, nullptr, 0}};
  static JSClassRef c = makeClass("Output", v, nullptr);
  return c;
}
JSClassRef utilsClass() {
  static const JSStaticFunction f[] = {{"extractNoteID", extractNoteID, kRO},
                                       {nullptr, nullptr, 0}};
  static JSClassRef c = makeClass("Utils", nullptr, f);
  return c;
}

JSStringRef script(const char* code) {
  const std::u16string s = utf8ToUtf16(code);
  return JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(s.data()), s.size());
}

// Native output and utils, the given input object, the script; returns the inserted text.
std::string runWith(JSGlobalContextRef ctx, JSValueRef input, JSStringRef code) {
  Insert insert;
  Output output{JSObjectMake(ctx, insertClass(), &insert)};
  JSObjectRef outputObject = JSObjectMake(ctx, outputClass(), &output);
  JSObjectRef utilsObject = JSObjectMake(ctx, utilsClass(), nullptr);
  JSObjectRef global = JSContextGetGlobalObject(ctx);
  JSObjectSetProperty(ctx, global, names().input, input, 0, nullptr);
  JSObjectSetProperty(ctx, global, names().output, outputObject, 0, nullptr);
  JSObjectSetProperty(ctx, global, names().utils, utilsObject, 0, nullptr);
  JSValueRef exception = nullptr;
  JSEvaluateScript(ctx, code, nullptr, nullptr, 1, &exception);
  // The private data lives on this stack: detach it before the objects can outlive the run.
  JSObjectSetPrivate(output.insert, nullptr);
  JSObjectSetPrivate(outputObject, nullptr);
  return exception ? "error" : insert.text;
}

// P1: a context, plain input {notes: undefined, text: {all: undefined, selected}}, a run.
std::string trivialRun(JSContextGroupRef group, JSStringRef code, const std::string& selected) {
  JSGlobalContextRef ctx =
      group ? JSGlobalContextCreateInGroup(group, nullptr) : JSGlobalContextCreate(nullptr);
  std::vector<char16_t> buffer;
  JSObjectRef input = JSObjectMake(ctx, nullptr, nullptr);
  JSObjectRef text = JSObjectMake(ctx, nullptr, nullptr);
  JSObjectSetProperty(ctx, input, names().notes, JSValueMakeUndefined(ctx), 0, nullptr);
  JSObjectSetProperty(ctx, input, names().text, text, 0, nullptr);
  JSObjectSetProperty(ctx, text, names().all, JSValueMakeUndefined(ctx), 0, nullptr);
  JSObjectSetProperty(ctx, text, names().selected, string(ctx, selected, buffer), 0, nullptr);
  std::string result = runWith(ctx, input, code);
  JSGlobalContextRelease(ctx);
  return result;
}

// P2: {notes: {all: [...], selected: undefined}, text: undefined}. The array is filled in
// place: it and the note being built are on this stack, where the collector sees them.
std::string notesRun(JSGlobalContextRef ctx, JSStringRef code, const std::vector<Note>& notes,
                     std::vector<char16_t>& buffer) {
  const Names& n = names();
  JSObjectRef all = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
  unsigned index = 0;
  for (const Note& note : notes) {
    JSObjectRef o = JSObjectMake(ctx, nullptr, nullptr);
    JSObjectSetProperty(ctx, o, n.path, string(ctx, note.path, buffer), 0, nullptr);
    JSObjectSetProperty(ctx, o, n.filename, string(ctx, note.filename, buffer), 0, nullptr);
    JSObjectSetProperty(ctx, o, n.content, string(ctx, note.content, buffer), 0, nullptr);
    JSObjectSetPropertyAtIndex(ctx, all, index++, o, nullptr);
  }
  JSObjectRef notesObject = JSObjectMake(ctx, nullptr, nullptr);
  JSObjectSetProperty(ctx, notesObject, n.all, all, 0, nullptr);
  JSObjectSetProperty(ctx, notesObject, n.selected, JSValueMakeUndefined(ctx), 0, nullptr);
  JSObjectRef input = JSObjectMake(ctx, nullptr, nullptr);
  JSObjectSetProperty(ctx, input, n.notes, notesObject, 0, nullptr);
  JSObjectSetProperty(ctx, input, n.text, JSValueMakeUndefined(ctx), 0, nullptr);
  return runWith(ctx, input, code);
}

}  // namespace raw

// --- Benchmarks ---

void P1_Runtime(benchmark::State& state) {
  auto environment =
      Environment::make(std::make_shared<BenchProvider>(0, "ascii"), std::make_shared<NoIDs>());
  const JavaScript script{kTrivialScript};
  for (auto _ : state) {
    auto context = environment->context(bench::trivialManifest());
    auto effects = (*context)->execute(script);
    if (!effects || effects->textEffects.at(0).mutation.text() != "selected words") {
      state.SkipWithError("wrong result");
    }
  }
}
BENCHMARK(P1_Runtime)->Unit(benchmark::kMicrosecond);

void P1_RawSharedGroup(benchmark::State& state) {
  JSContextGroupRef group = JSContextGroupCreate();
  JSStringRef code = raw::script(kTrivialScript);
  for (auto _ : state) {
    if (raw::trivialRun(group, code, "selected words") != "selected words") {
      state.SkipWithError("wrong result");
    }
  }
  JSStringRelease(code);
  JSContextGroupRelease(group);
}
BENCHMARK(P1_RawSharedGroup)->Unit(benchmark::kMicrosecond);

void P1_RawFreshVM(benchmark::State& state) {
  JSStringRef code = raw::script(kTrivialScript);
  for (auto _ : state) {
    if (raw::trivialRun(nullptr, code, "selected words") != "selected words") {
      state.SkipWithError("wrong result");
    }
  }
  JSStringRelease(code);
}
BENCHMARK(P1_RawFreshVM)->Unit(benchmark::kMicrosecond);

// --- P2: each measurement in a process of its own ---

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child's side: `runs` timed runs of one variant after an untimed one (the first run in a
// process pays for growing its heap), printed as {"seconds": [...]} on standard output.
int p2Child(const std::string& kind, std::size_t count, const std::string& corpus, int runs) {
  const std::string expected = expectedSum(count, corpus);
  std::vector<double> seconds;
  bool right = true;
  if (kind == "runtime" || kind == "fresh") {
    auto environment = Environment::make(std::make_shared<BenchProvider>(count, corpus),
                                         std::make_shared<NoIDs>());
    const JavaScript script{kSumScript};
    std::shared_ptr<Context> kept;
    if (kind == "runtime") kept = *environment->context(bench::allNotesManifest());
    for (int run = 0; run <= runs; ++run) {
      // A context per run gathers its input as well: a host would make one for each run.
      const auto start = Clock::now();
      std::shared_ptr<Context> context = kept ? kept : *environment->context(bench::allNotesManifest());
      auto effects = context->execute(script);
      const double elapsed = secondsSince(start);
      right = right && effects && effects->textEffects.at(0).mutation.text() == expected;
      if (run > 0) seconds.push_back(elapsed);
    }
  } else if (kind == "raw") {
    const std::vector<Note> notes = makeNotes(count, corpus);
    JSContextGroupRef group = JSContextGroupCreate();
    JSGlobalContextRef ctx = JSGlobalContextCreateInGroup(group, nullptr);
    JSStringRef code = raw::script(kSumScript);
    std::vector<char16_t> buffer;
    for (int run = 0; run <= runs; ++run) {
      const auto start = Clock::now();
      const std::string result = raw::notesRun(ctx, code, notes, buffer);
      const double elapsed = secondsSince(start);
      right = right && result == expected;
      if (run > 0) seconds.push_back(elapsed);
    }
    JSStringRelease(code);
    JSGlobalContextRelease(ctx);
    JSContextGroupRelease(group);
  } else {
    std::fprintf(stderr, "unknown P2 variant %s\n", kind.c_str());
    return 2;
  }
  if (!right) {
    std::fprintf(stderr, "P2 %s %zu %s: wrong result\n", kind.c_str(), count, corpus.c_str());
    return 1;
  }
  std::printf("%s\n", nlohmann::json{{"seconds", seconds}}.dump().c_str());
  return 0;
}

// Runs a command and reads the JSON it prints; null when it fails.
nlohmann::json jsonFromCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  if (pclose(pipe) != 0) return {};
  return nlohmann::json::parse(text, nullptr, false);
}

std::string selfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "script_bench";
  return std::string(path, static_cast<std::size_t>(n));
}

std::string nodePeerPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "node_vm_peer.js").string();
}

int p2Runs(std::size_t count) { return count <= 1000 ? 30 : count <= 10000 ? 8 : 3; }

// One variant's runs in a fresh process: the median run, and the mean (which also carries the
// runs that paid for a collection); NaN when it failed.
struct P2Figure {
  double median = std::nan("");
  double mean = std::nan("");
};

P2Figure p2Measure(const std::string& variant, std::size_t count, const std::string& corpus) {
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on the chained form.
  std::string command;
  if (variant == "node") {
    command.append("node '").append(nodePeerPath()).append("' p2 ");
  } else {
    command.append("'").append(selfPath()).append("' --p2-child ").append(variant).append(" ");
  }
  command.append(std::to_string(count)).append(" ").append(corpus).append(" ");
  command.append(std::to_string(p2Runs(count)));
  if (variant == "node") command.append(" 2>/dev/null");
  const nlohmann::json result = jsonFromCommand(command);
  if (!result.is_object() || !result["seconds"].is_array()) return {};
  const auto runs = result["seconds"].get<std::vector<double>>();
  if (runs.empty()) return {};
  double sum = 0;
  for (double run : runs) sum += run;
  return {bench::spreadOf(runs).median, sum / static_cast<double>(runs.size())};
}

struct P2Options {
  int rounds = 5;
  std::vector<std::size_t> sizes{1000, 10000, 100000};
  std::vector<std::string> corpora{"ascii", "latin", "multibyte"};
  bool node = true;
};

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

void runP2(const P2Options& options) {
  const bool haveNode = options.node && std::system("node --version >/dev/null 2>&1") == 0;
  std::printf("\n== P2: all-notes input, each measurement in its own process, %d rounds\n",
              options.rounds);
  for (std::size_t count : options.sizes) {
    for (const std::string& corpus : options.corpora) {
      std::vector<std::string> variants{"runtime", "raw"};
      // The Node peer and the context per run take part where Node is compared.
      if (haveNode && corpus == "ascii") variants.insert(variants.end(), {"fresh", "node"});
      std::map<std::string, std::vector<double>> seconds;  // each process's median run
      std::map<std::string, std::vector<double>> means;    // each process's mean run
      for (int round = 0; round < options.rounds; ++round) {
        // Each round takes the variants in another order, so that none always goes first.
        std::vector<std::string> order = variants;
        std::rotate(order.begin(), order.begin() + round % order.size(), order.end());
        for (const std::string& variant : order) {
          const P2Figure figure = p2Measure(variant, count, corpus);
          seconds[variant].push_back(figure.median);
          means[variant].push_back(figure.mean);
        }
      }
      const auto ratioOf = [&](std::map<std::string, std::vector<double>>& of,
                               const std::string& measured, const std::string& baseline) {
        std::vector<double> ratios;
        for (int r = 0; r < options.rounds; ++r) ratios.push_back(of[baseline][r] / of[measured][r]);
        return bench::spreadOf(ratios);
      };
      const auto ratio = [&](const std::string& measured, const std::string& baseline) {
        return ratioOf(seconds, measured, baseline);
      };
      const double mb = static_cast<double>(bytesOf(makeNotes(count, corpus))) / 1e6;
      std::printf(
          "P2 %6zu notes %-9s: runtime %.2f ms/MB, raw %.2f ms/MB; runtime speed / raw %s"
          " (target >= 1.0)\n",
          count, corpus.c_str(), bench::spreadOf(seconds["runtime"]).median * 1e3 / mb,
          bench::spreadOf(seconds["raw"]).median * 1e3 / mb,
          bench::describe(ratio("runtime", "raw")).c_str());
      if (seconds.contains("node")) {
        std::printf(
            "P2 %6zu notes %-9s: Node vm %.2f ms/MB; runtime speed / Node %s (target >= 1.2);"
            " with a context per run %s\n",
            count, corpus.c_str(), bench::spreadOf(seconds["node"]).median * 1e3 / mb,
            bench::describe(ratio("runtime", "node")).c_str(),
            bench::describe(ratio("fresh", "node")).c_str());
        // The median run leaves out the runs that paid for a collection; the mean keeps them.
        // For information: the target stays on the median.
        std::printf(
            "P2 %6zu notes %-9s: by mean run (collections included), runtime speed / Node %s;"
            " with a context per run %s (for information)\n",
            count, corpus.c_str(), bench::describe(ratioOf(means, "runtime", "node")).c_str(),
            bench::describe(ratioOf(means, "fresh", "node")).c_str());
      }
      std::fflush(stdout);
    }
  }
}

// --- Measurements in child processes (each with its own resident memory) ---

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs `job` in a child process and returns the JSON it printed to the pipe.
nlohmann::json inChild(void (*job)(FILE*)) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    FILE* out = fdopen(fds[1], "w");
    job(out);
    fclose(out);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return nlohmann::json::parse(text, nullptr, false);
}

void memoryJob(FILE* out) {
  const long before = residentKiB();
  auto provider = std::make_shared<BenchProvider>(100000, "ascii");
  const std::size_t notesBytes = bytesOf(makeNotes(100000, "ascii"));
  auto environment = Environment::make(provider, std::make_shared<NoIDs>());
  std::vector<double> times;
  for (int run = 0; run < 8; ++run) {
    const auto start = Clock::now();
    auto context = *environment->context(bench::allNotesManifest());
    auto effects = context->execute(JavaScript{kSumScript});
    times.push_back(secondsSince(start));
    if (!effects) times.back() = -1;
  }
  nlohmann::json result{{"notesBytes", notesBytes},
                        {"residentBeforeKiB", before},
                        {"peakResidentKiB", peakResidentKiB()},
                        {"runSeconds", times}};
  std::fputs(result.dump().c_str(), out);
}

void leakJob(FILE* out) {
  auto environment =
      Environment::make(std::make_shared<BenchProvider>(0, "ascii"), std::make_shared<NoIDs>());
  const JavaScript script{kTrivialScript};
  nlohmann::json curve = nlohmann::json::array();
  const int samples[] = {0, 1000, 5000, 10000, 20000, 40000, 60000, 80000, 100000};
  int done = 0;
  for (int target : samples) {
    for (; done < target; ++done) {
      auto context = environment->context(bench::trivialManifest());
      (void)(*context)->execute(script);
    }
    curve.push_back({{"runs", done}, {"residentKiB", residentKiB()}});
  }
  std::fputs(curve.dump().c_str(), out);
}

void budgetJob(FILE* out) {
  auto environment =
      Environment::make(std::make_shared<BenchProvider>(0, "ascii"), std::make_shared<NoIDs>(),
                        std::chrono::duration<double>(0.1));
  auto context = *environment->context(bench::trivialManifest());
  nlohmann::json seconds = nlohmann::json::array();
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    auto result = context->execute(JavaScript{"while (true) {}"});
    seconds.push_back(result ? -1.0 : secondsSince(start));
  }
  std::fputs(nlohmann::json{{"seconds", seconds}}.dump().c_str(), out);
}

// The Node vm peer's P1 time in nanoseconds per run; NaN without Node.
double nodeP1() {
  std::string command = "node '";
  command.append(nodePeerPath()).append("' p1 2000 2>/dev/null");
  const nlohmann::json result = jsonFromCommand(command);
  if (!result.is_object() || !result["seconds"].is_array()) return std::nan("");
  return bench::spreadOf(result["seconds"].get<std::vector<double>>()).median * 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--p2-child") {
    return p2Child(argv[2], std::stoul(argv[3]), argv[4], std::stoi(argv[5]));
  }
  // Our options are taken out; the rest goes to Google Benchmark.
  P2Options p2;
  bool children = true;
  std::vector<char*> rest{argv[0]};
  bool filtered = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--rounds=")) {
      p2.rounds = std::max(1, std::stoi(arg.substr(9)));
    } else if (arg.starts_with("--p2-sizes=")) {
      p2.sizes.clear();
      for (const auto& size : splitList(arg.substr(11))) p2.sizes.push_back(std::stoul(size));
    } else if (arg.starts_with("--p2-corpora=")) {
      p2.corpora = splitList(arg.substr(13));
      for (const auto& corpus : p2.corpora) (void)corpusUnit(corpus);
    } else if (arg == "--no-node") {
      p2.node = false;
    } else if (arg == "--no-children") {
      children = false;
    } else {
      filtered |= arg.starts_with("--benchmark_filter");
      rest.push_back(argv[i]);
    }
  }
  // The child processes fork before this process has touched the engine. A filtered run
  // measures only the benchmarks it names.
  children = children && !filtered;
  const nlohmann::json memory = children ? inChild(memoryJob) : nlohmann::json();
  const nlohmann::json leaks = children ? inChild(leakJob) : nlohmann::json();
  const nlohmann::json budget = children ? inChild(budgetJob) : nlohmann::json();

  const auto times = bench::runInterleaved(static_cast<int>(rest.size()), rest.data());
  std::printf("\n== P1: a trivial run, seven repetitions interleaved at random\n");
  if (times.contains("P1_Runtime") && times.contains("P1_RawSharedGroup")) {
    const auto& t = times;
    const double p1 = bench::spreadOf(t.at("P1_Runtime")).median;
    std::printf("P1 runtime %.1f us; raw shared group %.1f us; raw fresh VM %.1f us\n", p1 / 1e3,
                bench::spreadOf(t.at("P1_RawSharedGroup")).median / 1e3,
                bench::spreadOf(t.at("P1_RawFreshVM")).median / 1e3);
    // Time ratios: how many times the floor's time a runtime run takes.
    std::printf("P1 runtime / raw shared-group floor: %s the time (target <= 1.15)\n",
                bench::describe(bench::speedRatio(t, "P1_RawSharedGroup", "P1_Runtime")).c_str());
    std::printf(
        "P1 raw fresh VM / raw shared-group floor: %s the time (reference)\n",
        bench::describe(bench::speedRatio(t, "P1_RawSharedGroup", "P1_RawFreshVM")).c_str());
    const double node = p2.node && !filtered ? nodeP1() : std::nan("");
    if (!std::isnan(node)) {
      std::printf("P1 runtime / Node vm peer (%.1f us): %.2fx the time (target <= 0.5)\n",
                  node / 1e3, p1 / node);
    }
  }
  benchmark::Shutdown();
  if (!filtered) runP2(p2);

  if (memory.is_object()) {
    std::vector<double> times = memory["runSeconds"].get<std::vector<double>>();
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[3] + sorted[4]) / 2;
    const double bytes = memory["notesBytes"].get<double>();
    std::printf(
        "memory: 8 runs of 100000 notes (%.0f MB): peak resident %.0f MB = %.2fx the "
        "notes' bytes (target <= 4; %.0f MB before the runs)\n",
        bytes / 1e6, memory["peakResidentKiB"].get<double>() * 1024 / 1e6,
        memory["peakResidentKiB"].get<double>() * 1024 / bytes,
        memory["residentBeforeKiB"].get<double>() * 1024 / 1e6);
    std::printf("memory: run seconds");
    for (double s : times) std::printf(" %.2f", s);
    std::printf("; slowest / median %.2fx (target <= 2)\n", sorted.back() / median);
  }
  if (leaks.is_array()) {
    std::printf("leaks: resident MB after N trivial runs:");
    for (const auto& point : leaks) {
      std::printf(" %d:%.1f", point["runs"].get<int>(), point["residentKiB"].get<double>() / 1024);
    }
    std::printf("\n");
  }
  if (budget.is_object()) {
    std::printf("budget: while(true) under a 0.1 s limit failed after (s):");
    double worst = 0;
    for (const auto& s : budget["seconds"]) {
      std::printf(" %.3f", s.get<double>());
      worst = std::max(worst, s.get<double>());
    }
    std::printf("; worst / limit %.2fx\n", worst / 0.1);
  }
  return 0;
}
