// Script runtime benchmarks. Every figure is printed as a ratio against a baseline measured
// in this binary and run:
//   P1      one trivial run (a new context and one execute) against the least the same job
//           needs on the raw C API in one shared context group (and, for reference, with a
//           fresh VM per run), and against Node's vm module (bench/node_vm_peer.js).
//   P2      "all notes" input of 1 000, 10 000 and 100 000 notes of 2 KiB (ASCII and
//           non-ASCII), a script summing content lengths: execute on a context made once,
//           against the raw best case (cached names, own UTF-8 to UTF-16, one array per
//           list, shared group), the two alternating run by run in one benchmark so that
//           both meet the same heap state; and against the Node vm peer.
//   memory  8 consecutive runs over 100 000 notes in a child process: peak resident memory
//           against the notes' bytes, and the slowest run against the median.
//   leaks   100 000 trivial runs in a child process: the resident memory curve.
//   budget  while (true) {} under a 0.1 s limit: how long until the run fails.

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

#include "quillantra/script/environment.h"
#include "quillantra/text/utf16.h"

namespace {

using namespace quillantra;
using Selection = Manifest::Input::Selection;

// --- Shared data ---

// Exactly 2 KiB of UTF-8: whole units, then ASCII padding (as node_vm_peer.js makes them).
std::string noteContent(bool nonAscii) {
  const std::string unit = nonAscii ? "Caf\xC3\xA9 na\xC3\xAFve Stra\xC3\x9F"
                                      "e \xE2\x80\x93 \xC3\xBCn\xC3\xAF"
                                      "c\xC3\xB6"
                                      "d\xC3\xA9 "
                                    : "The quick brown fox jumps over. ";
  std::string content;
  while (content.size() + unit.size() <= 2048) content += unit;
  content.append(2048 - content.size(), 'x');
  return content;
}

std::vector<Note> makeNotes(std::size_t count, bool nonAscii) {
  const std::string content = noteContent(nonAscii);
  std::vector<Note> notes;
  notes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    notes.push_back(
        Note{"/notes/" + std::to_string(i) + ".md", std::to_string(i) + ".md", content});
  }
  return notes;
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
  BenchProvider(std::size_t count, bool nonAscii) : count_(count), nonAscii_(nonAscii) {}
  std::vector<Note> notes(Selection) override { return makeNotes(count_, nonAscii_); }
  std::optional<std::string> text(Selection) override { return "selected words"; }

 private:
  std::size_t count_;
  bool nonAscii_;
};

class NoIDs : public ExtractsNoteID {
 public:
  std::optional<std::string> extractNoteID(const std::string&) override { return std::nullopt; }
};

Manifest manifest(Manifest::Input input) {
  return Manifest("bench", "Bench", "", Version(1, 0, 0), Date{}, Version(1, 0, 0), {},
                  std::move(input),
                  Manifest::Output(std::nullopt, FileChangeCompletion::showFile,
                                   Manifest::Output::Text::insert),
                  {});
}

const Manifest& trivialManifest() {
  static const Manifest m = manifest(Manifest::Input({}, {Selection::selected}));
  return m;
}
const Manifest& notesManifest() {
  static const Manifest m = manifest(Manifest::Input({Selection::all}, {}));
  return m;
}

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

JSValueRef string(JSContextRef ctx, std::string_view utf8, std::u16string& buffer) {
  buffer.clear();
  appendUtf8AsUtf16(utf8, buffer);
  JSStringRef s =
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(buffer.data()), buffer.size());
  JSValueRef v = JSValueMakeString(ctx, s);
  JSStringRelease(s);
  return v;
}

JSValueRef stringViaCString(JSContextRef ctx, const std::string& utf8) {
  JSStringRef s = JSStringCreateWithUTF8CString(utf8.c_str());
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
  std::u16string buffer;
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
  std::u16string buffer;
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

// P2: {notes: {all: [...], selected: undefined}, text: undefined}, one array made in one
// step from protected note objects.
std::string notesRun(JSGlobalContextRef ctx, JSStringRef code, const std::vector<Note>& notes,
                     bool viaCString) {
  std::u16string buffer;
  const Names& n = names();
  std::vector<JSValueRef> values;
  values.reserve(notes.size());
  for (const Note& note : notes) {
    JSObjectRef o = JSObjectMake(ctx, nullptr, nullptr);
    const auto make = [&](const std::string& s) {
      return viaCString ? stringViaCString(ctx, s) : string(ctx, s, buffer);
    };
    JSObjectSetProperty(ctx, o, n.path, make(note.path), 0, nullptr);
    JSObjectSetProperty(ctx, o, n.filename, make(note.filename), 0, nullptr);
    JSObjectSetProperty(ctx, o, n.content, make(note.content), 0, nullptr);
    JSValueProtect(ctx, o);
    values.push_back(o);
  }
  JSObjectRef all = JSObjectMakeArray(ctx, values.size(), values.data(), nullptr);
  for (JSValueRef v : values) JSValueUnprotect(ctx, v);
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
      Environment::make(std::make_shared<BenchProvider>(0, false), std::make_shared<NoIDs>());
  const JavaScript script{kTrivialScript};
  for (auto _ : state) {
    auto context = environment->context(trivialManifest());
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

void setP2Counters(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void P2_Runtime(benchmark::State& state, std::size_t count, bool nonAscii) {
  auto environment = Environment::make(std::make_shared<BenchProvider>(count, nonAscii),
                                       std::make_shared<NoIDs>());
  auto context = *environment->context(notesManifest());
  const JavaScript script{kSumScript};
  const std::string expected = std::to_string(count * utf8ToUtf16(noteContent(nonAscii)).size());
  // One untimed run first: the first run in a process pays for growing its heap.
  (void)context->execute(script);
  for (auto _ : state) {
    auto effects = context->execute(script);
    if (!effects || effects->textEffects.at(0).mutation.text() != expected) {
      state.SkipWithError("wrong result");
    }
  }
  setP2Counters(state, bytesOf(*context->input().notes()->all()));
}

void P2_Raw(benchmark::State& state, std::size_t count, bool nonAscii, bool viaCString) {
  const std::vector<Note> notes = makeNotes(count, nonAscii);
  JSContextGroupRef group = JSContextGroupCreate();
  JSGlobalContextRef ctx = JSGlobalContextCreateInGroup(group, nullptr);
  JSStringRef code = raw::script(kSumScript);
  const std::string expected = std::to_string(count * utf8ToUtf16(noteContent(nonAscii)).size());
  (void)raw::notesRun(ctx, code, notes, viaCString);  // untimed, as for the runtime
  for (auto _ : state) {
    if (raw::notesRun(ctx, code, notes, viaCString) != expected)
      state.SkipWithError("wrong result");
  }
  setP2Counters(state, bytesOf(notes));
  JSStringRelease(code);
  JSGlobalContextRelease(ctx);
  JSContextGroupRelease(group);
}
// The runtime and the raw best case, alternating run by run, so that both meet the same
// heap state (whichever runs first in a process otherwise pays for growing its heap).
std::map<std::string, std::pair<double, double>> p2PairSeconds;  // name -> (runtime, raw)

void P2_Pair(benchmark::State& state, std::size_t count, bool nonAscii, const std::string& name) {
  auto environment = Environment::make(std::make_shared<BenchProvider>(count, nonAscii),
                                       std::make_shared<NoIDs>());
  auto context = *environment->context(notesManifest());
  const JavaScript script{kSumScript};
  const std::vector<Note>& notes = *context->input().notes()->all();
  JSContextGroupRef group = JSContextGroupCreate();
  JSGlobalContextRef ctx = JSGlobalContextCreateInGroup(group, nullptr);
  JSStringRef code = raw::script(kSumScript);
  const std::string expected = std::to_string(count * utf8ToUtf16(noteContent(nonAscii)).size());
  (void)context->execute(script);
  (void)raw::notesRun(ctx, code, notes, false);
  double runtimeSeconds = 0, rawSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto effects = context->execute(script);
    const auto middle = std::chrono::steady_clock::now();
    const std::string rawResult = raw::notesRun(ctx, code, notes, false);
    const auto end = std::chrono::steady_clock::now();
    runtimeSeconds += std::chrono::duration<double>(middle - start).count();
    rawSeconds += std::chrono::duration<double>(end - middle).count();
    if (!effects || effects->textEffects.at(0).mutation.text() != expected ||
        rawResult != expected) {
      state.SkipWithError("wrong result");
    }
  }
  const double runs = static_cast<double>(state.iterations());
  p2PairSeconds[name] = {runtimeSeconds / runs, rawSeconds / runs};
  const double mb = static_cast<double>(bytesOf(notes)) / 1e6;
  state.counters["runtime_ms_per_MB"] = runtimeSeconds / runs * 1e3 / mb;
  state.counters["raw_ms_per_MB"] = rawSeconds / runs * 1e3 / mb;
  JSStringRelease(code);
  JSGlobalContextRelease(ctx);
  JSContextGroupRelease(group);
}

// P2 names: "P2_<kind>/<count>/<ascii|nonascii>".
std::string p2Name(const char* kind, std::size_t count, bool nonAscii) {
  return std::string("P2_") + kind + "/" + std::to_string(count) +
         (nonAscii ? "/nonascii" : "/ascii");
}

void registerP2() {
  for (bool nonAscii : {false, true}) {
    for (std::size_t count : {1000, 10000, 100000}) {
      const int iterations = count == 1000 ? 40 : count == 10000 ? 8 : 3;
      const auto add = [&](const char* kind, auto job) {
        benchmark::RegisterBenchmark(p2Name(kind, count, nonAscii).c_str(), job)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      };
      const std::string pair = p2Name("RuntimeAndRawBest", count, nonAscii);
      add("RuntimeAndRawBest", [=](benchmark::State& s) { P2_Pair(s, count, nonAscii, pair); });
      add("Runtime", [=](benchmark::State& s) { P2_Runtime(s, count, nonAscii); });
      add("RawBest", [=](benchmark::State& s) { P2_Raw(s, count, nonAscii, false); });
      add("RawViaCString", [=](benchmark::State& s) { P2_Raw(s, count, nonAscii, true); });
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

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void memoryJob(FILE* out) {
  const long before = residentKiB();
  auto provider = std::make_shared<BenchProvider>(100000, false);
  const std::size_t notesBytes = bytesOf(makeNotes(100000, false));
  auto environment = Environment::make(provider, std::make_shared<NoIDs>());
  std::vector<double> times;
  for (int run = 0; run < 8; ++run) {
    const auto start = Clock::now();
    auto context = *environment->context(notesManifest());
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
      Environment::make(std::make_shared<BenchProvider>(0, false), std::make_shared<NoIDs>());
  const JavaScript script{kTrivialScript};
  nlohmann::json curve = nlohmann::json::array();
  const int samples[] = {0, 1000, 5000, 10000, 20000, 40000, 60000, 80000, 100000};
  int done = 0;
  for (int target : samples) {
    for (; done < target; ++done) {
      auto context = environment->context(trivialManifest());
      (void)(*context)->execute(script);
    }
    curve.push_back({{"runs", done}, {"residentKiB", residentKiB()}});
  }
  std::fputs(curve.dump().c_str(), out);
}

void budgetJob(FILE* out) {
  auto environment =
      Environment::make(std::make_shared<BenchProvider>(0, false), std::make_shared<NoIDs>(),
                        std::chrono::duration<double>(0.1));
  auto context = *environment->context(trivialManifest());
  nlohmann::json seconds = nlohmann::json::array();
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    auto result = context->execute(JavaScript{"while (true) {}"});
    seconds.push_back(result ? -1.0 : secondsSince(start));
  }
  std::fputs(nlohmann::json{{"seconds", seconds}}.dump().c_str(), out);
}

// Keeps every benchmark's real time per iteration, in nanoseconds, by name.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      name = name.substr(0, name.find("/iterations:"));
      nanoseconds[name] = run.GetAdjustedRealTime() *
                          benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                          benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

nlohmann::json nodePeer() {
  const std::string peer =
      (std::filesystem::path(__FILE__).parent_path() / "node_vm_peer.js").string();
  const std::string command = "node '" + peer + "' 2000 1000 10000 100000 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  pclose(pipe);
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace

int main(int argc, char** argv) {
  // The child processes fork before this process has touched the engine. A filtered run
  // (--benchmark_filter=...) measures only the benchmarks it names.
  bool filtered = false;
  for (int i = 1; i < argc; ++i) filtered |= std::string(argv[i]).starts_with("--benchmark_filter");
  const nlohmann::json memory = filtered ? nlohmann::json() : inChild(memoryJob);
  const nlohmann::json leaks = filtered ? nlohmann::json() : inChild(leakJob);
  const nlohmann::json budget = filtered ? nlohmann::json() : inChild(budgetJob);

  registerP2();
  benchmark::Initialize(&argc, argv);
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const nlohmann::json node = filtered ? nlohmann::json() : nodePeer();
  auto& t = reporter.nanoseconds;

  std::printf("\n== Ratios (lower is better unless said otherwise)\n");
  const double p1 = t["P1_Runtime"], floor = t["P1_RawSharedGroup"], fresh = t["P1_RawFreshVM"];
  std::printf("P1 runtime %.1f us; raw shared group %.1f us; raw fresh VM %.1f us\n", p1 / 1e3,
              floor / 1e3, fresh / 1e3);
  std::printf("P1 runtime / raw shared-group floor: %.2fx (target <= 1.15)\n", p1 / floor);
  std::printf("P1 raw fresh VM / raw shared-group floor: %.2fx (reference)\n", fresh / floor);
  if (node.is_object()) {
    const double nodeP1 = node["p1"].get<double>();
    std::printf("P1 runtime / Node vm peer (%.1f us): %.2fx (target <= 0.5)\n", nodeP1 / 1e3,
                p1 / nodeP1);
  } else {
    std::printf("P1 Node vm peer: not measured (node not found)\n");
  }
  for (bool nonAscii : {false, true}) {
    for (std::size_t count : {1000, 10000, 100000}) {
      // The ratio comes from the alternating pair; the separate runs are shown beside it.
      const auto [pairRuntime, pairRaw] =
          p2PairSeconds[p2Name("RuntimeAndRawBest", count, nonAscii)];
      const double runtime = pairRuntime * 1e9;
      const double best = pairRaw * 1e9;
      const double cstring = t[p2Name("RawViaCString", count, nonAscii)];
      const double mb = static_cast<double>(bytesOf(makeNotes(count, nonAscii))) / 1e6;
      std::printf(
          "P2 %6zu notes %s: runtime %.2f ms/MB, raw best %.2f ms/MB (alone: %.2f and %.2f), "
          "raw via C string %.2f ms/MB; runtime throughput / raw best %.2fx (target >= 0.9)",
          count, nonAscii ? "non-ASCII" : "ASCII    ", runtime / 1e6 / mb, best / 1e6 / mb,
          t[p2Name("Runtime", count, nonAscii)] / 1e6 / mb,
          t[p2Name("RawBest", count, nonAscii)] / 1e6 / mb, cstring / 1e6 / mb, best / runtime);
      const std::string key = std::to_string(count) + (nonAscii ? "u" : "a");
      if (node.is_object() && node["p2"].contains(key)) {
        std::printf(", / Node vm peer %.2fx (target >= 1)",
                    node["p2"][key].get<double>() / runtime);
      }
      std::printf("\n");
    }
  }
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
