// SPDX-License-Identifier: MIT
// Script runtime benchmarks. Every figure is a ratio against a baseline measured in this run,
// each variant in a process of its own (these runs make hundreds of megabytes of garbage, and a
// collection in one process would also sweep the other's), the variants taken in turn in
// rounds whose order rotates, printed with the spread (min/median/max) of the per-round ratio:
//   P1      one trivial run (a new context and one execute) against the least the same job
//           needs on the raw C API in one shared context group (and, for reference, with a
//           fresh VM per run), and against Node's vm module (bench/node_vm_peer.js).
//   P2      "all notes" input of 1 000, 10 000 and 100 000 notes of 2 KiB in three corpora
//           (ASCII; Latin with accents; Cyrillic, Japanese and emoji mixed in every note), a
//           script summing content lengths; with a context kept for every run and with a
//           context per run (which gathers its input again, as a host's run does), against the
//           raw baseline (the plain C API, the notes batched into a few engine strings as ours
//           are, converted by ICU) and against the Node vm peer (a context per run). The
//           runtime may use helper threads: every row is also measured with both sides held to
//           one processor. A process's figure is its median run.
//   memory  8 consecutive runs over 100 000 notes in a child process, in each corpus: peak
//           resident memory against the notes' bytes, and the slowest run against the median.
//   leaks   100 000 trivial runs in a child process: the resident memory curve.
//   budget  while (true) {} under a 0.1 s limit: how long until the run fails.
// Options: --rounds=N (rounds of P1 and of P2 at 1 000 notes, default 7; fewer for the larger
// sizes), --p2-sizes=1000,..., --p2-corpora=ascii,..., --no-node, --no-children (skip memory,
// leaks and budget).

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_manifests.h"
#include "bench_support.h"
#include "corpora.h"
#include "fair_rows.h"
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

// The converter a C API user has at hand: ICU's, with the same U+FFFD substitution. `out` has
// room for as many units as the text has bytes.
std::size_t icuUtf8ToUtf16(std::string_view utf8, char16_t* out) {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out, static_cast<int32_t>(utf8.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  return U_FAILURE(status) ? 0 : static_cast<std::size_t>(length);
}

// The buffer grows to the longest text and is reused; it is never cleared.
JSValueRef string(JSContextRef ctx, std::string_view utf8, std::vector<char16_t>& buffer) {
  if (buffer.size() < utf8.size()) buffer.resize(utf8.size());
  const std::size_t length = icuUtf8ToUtf16(utf8, buffer.data());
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

// P2's notes go in as ours do: many notes' texts back to back in one engine string of about
// 32 768 units, and a script function that cuts each note's fields out of it as substrings
// (which share the string's characters).
constexpr std::size_t kChunkUnits = std::size_t{1} << 15;
const char* const kFillSource =
    "(function (notes, first, count, text, offsets) {"
    "  for (let i = 0, k = 0; i < count; i++, k += 3) notes[first + i] = {"
    "    path: text.substring(offsets[k], offsets[k + 1]),"
    "    filename: text.substring(offsets[k + 1], offsets[k + 2]),"
    "    content: text.substring(offsets[k + 2], offsets[k + 3])};"
    "})";

// P2: {notes: {all: [...], selected: undefined}, text: undefined}. The array and the function
// are on this stack, where the collector sees them.
std::string notesRun(JSGlobalContextRef ctx, JSStringRef code, const std::vector<Note>& notes,
                     std::vector<char16_t>& buffer) {
  const Names& n = names();
  JSStringRef fillSource = script(kFillSource);
  JSObjectRef fill = JSValueToObject(
      ctx, JSEvaluateScript(ctx, fillSource, nullptr, nullptr, 1, nullptr), nullptr);
  JSStringRelease(fillSource);
  JSObjectRef all = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
  std::vector<double> offsets;
  std::size_t used = 0, first = 0;
  const auto flush = [&] {
    if (offsets.empty()) return;
    offsets.push_back(static_cast<double>(used));
    JSObjectRef typed =
        JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeFloat64Array, offsets.size(), nullptr);
    std::memcpy(JSObjectGetTypedArrayBytesPtr(ctx, typed, nullptr), offsets.data(),
                offsets.size() * sizeof(double));
    JSStringRef text =
        JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(buffer.data()), used);
    const std::size_t count = offsets.size() / 3;
    const JSValueRef arguments[] = {all, JSValueMakeNumber(ctx, static_cast<double>(first)),
                                    JSValueMakeNumber(ctx, static_cast<double>(count)),
                                    JSValueMakeString(ctx, text), typed};
    JSStringRelease(text);
    JSObjectCallAsFunction(ctx, fill, nullptr, 5, arguments, nullptr);
    first += count;
    offsets.clear();
    used = 0;
  };
  for (const Note& note : notes) {
    const std::size_t most = note.path.size() + note.filename.size() + note.content.size();
    if (used > 0 && used + most > kChunkUnits) flush();
    if (buffer.size() < used + most) buffer.resize(std::max(used + most, kChunkUnits));
    for (const std::string* field : {&note.path, &note.filename, &note.content}) {
      offsets.push_back(static_cast<double>(used));
      used += icuUtf8ToUtf16(*field, buffer.data() + used);
    }
  }
  flush();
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

int p2Runs(std::size_t count) { return count <= 1000 ? 30 : count <= 10000 ? 8 : 3; }

// One variant's timed runs after an untimed one (the first run in a process pays for growing
// its heap): its median run, in seconds. "runtime" keeps one context for every run, "fresh"
// makes one per run (which gathers its input again, as a host would for each run); "raw" and
// "rawfresh" are the raw baseline the same two ways.
bench::Figure p2Figure(const std::string& kind, std::size_t count, const std::string& corpus) {
  const int runs = p2Runs(count);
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
      const auto start = Clock::now();
      std::shared_ptr<Context> context =
          kept ? kept : *environment->context(bench::allNotesManifest());
      auto effects = context->execute(script);
      const double elapsed = secondsSince(start);
      right = right && effects && effects->textEffects.at(0).mutation.text() == expected;
      if (run > 0) seconds.push_back(elapsed);
    }
  } else if (kind == "raw" || kind == "rawfresh") {
    // As ours: a kept context has its notes from the start, a context per run gathers them
    // (from a provider that makes them) within the run.
    JSContextGroupRef group = JSContextGroupCreate();
    JSStringRef code = raw::script(kSumScript);
    std::vector<char16_t> buffer;
    JSGlobalContextRef kept =
        kind == "raw" ? JSGlobalContextCreateInGroup(group, nullptr) : nullptr;
    std::vector<Note> keptNotes;
    if (kept) keptNotes = makeNotes(count, corpus);
    for (int run = 0; run <= runs; ++run) {
      const auto start = Clock::now();
      std::vector<Note> gathered;
      if (!kept) gathered = makeNotes(count, corpus);
      JSGlobalContextRef ctx = kept ? kept : JSGlobalContextCreateInGroup(group, nullptr);
      const std::string result = raw::notesRun(ctx, code, kept ? keptNotes : gathered, buffer);
      if (!kept) JSGlobalContextRelease(ctx);
      const double elapsed = secondsSince(start);
      right = right && result == expected;
      if (run > 0) seconds.push_back(elapsed);
    }
    if (kept) JSGlobalContextRelease(kept);
    JSStringRelease(code);
    JSContextGroupRelease(group);
  } else {
    std::fprintf(stderr, "unknown P2 variant %s\n", kind.c_str());
    return {};
  }
  if (!right) {
    std::fprintf(stderr, "P2 %s %zu %s: wrong result\n", kind.c_str(), count, corpus.c_str());
    return {};
  }
  return {bench::spreadOf(seconds).median, "s"};
}

std::string nodePeerPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "node_vm_peer.js").string();
}

struct P2Options {
  int rounds = 7;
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

std::string p2Name(const std::string& kind, std::size_t count, const std::string& corpus) {
  return "P2/" + kind + "/" + std::to_string(count) + "/" + corpus;
}

// Every P2 job this program can run as a child, whatever the options.
void registerP2Jobs() {
  for (std::size_t count : {std::size_t{1000}, std::size_t{10000}, std::size_t{100000}}) {
    for (const auto& corpus : bench::noteCorpora()) {
      for (const char* kind : {"runtime", "fresh", "raw", "rawfresh"}) {
        bench::registerJob(p2Name(kind, count, corpus.name),
                           [=] { return p2Figure(kind, count, corpus.name); });
      }
    }
  }
}

int runP2(const P2Options& options, bool haveNode) {
  using bench::Row;
  using bench::Variant;
  int status = 0;
  for (std::size_t count : options.sizes) {
    std::vector<Row> rows;
    for (const std::string& corpus : options.corpora) {
      const std::string what = "P2 " + std::to_string(count) + " notes " + corpus;
      for (const bool one : {false, true}) {
        const std::string on = one ? " [both on one processor]" : "";
        const auto v = [&](const char* kind) { return Variant{p2Name(kind, count, corpus), one}; };
        rows.push_back({what + ", kept context: runtime against raw" + on, v("runtime"), v("raw"),
                        Row::Reading::speed, 1.0});
        rows.push_back({what + ", context per run: runtime against raw" + on, v("fresh"),
                        v("rawfresh"), Row::Reading::speed, 1.0});
        if (haveNode) {
          const Variant node{"node " + std::to_string(count) + " " + corpus,
                             one,
                             {"node", nodePeerPath(), "p2", std::to_string(count), corpus,
                              std::to_string(p2Runs(count))}};
          rows.push_back({what + ", context per run: runtime against Node vm" + on, v("fresh"),
                          node, Row::Reading::speed, 1.2});
          rows.push_back({what + ", kept context against Node vm's context per run" + on +
                              " (not the same job)",
                          v("runtime"), node, Row::Reading::speed, std::nullopt});
        }
      }
    }
    // The larger sizes take seconds a process: fewer rounds.
    const int rounds = count <= 1000    ? options.rounds
                       : count <= 10000 ? std::max(1, options.rounds - 2)
                                        : std::max(1, options.rounds - 4);
    status |= bench::runRows(rows, rounds, "P2, " + std::to_string(count) + " notes").status;
  }
  return status;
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
nlohmann::json inChild(const std::function<void(FILE*)>& job) {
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

void memoryJob(FILE* out, const std::string& corpus) {
  const long before = residentKiB();
  auto provider = std::make_shared<BenchProvider>(100000, corpus);
  const std::size_t notesBytes = bytesOf(makeNotes(100000, corpus));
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

}  // namespace

int main(int argc, char** argv) {
  using bench::Row;
  using bench::Variant;
  registerP2Jobs();
  if (const auto status = bench::runVariantIfChild(argc, argv)) return *status;
  P2Options p2;
  bool children = true;
  std::vector<char*> args(argv, argv + argc);
  p2.rounds = bench::roundsOption(args, p2.rounds);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (arg.starts_with("--p2-sizes=")) {
      p2.sizes.clear();
      for (const auto& size : splitList(arg.substr(11))) p2.sizes.push_back(std::stoul(size));
      for (std::size_t size : p2.sizes) {
        if (size != 1000 && size != 10000 && size != 100000) {
          std::fprintf(stderr, "P2 sizes are 1000, 10000 and 100000\n");
          return 2;
        }
      }
    } else if (arg.starts_with("--p2-corpora=")) {
      p2.corpora = splitList(arg.substr(13));
      for (const auto& corpus : p2.corpora) (void)corpusUnit(corpus);
    } else if (arg == "--no-node") {
      p2.node = false;
    } else if (arg == "--no-children") {
      children = false;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rounds=N] [--p2-sizes=1000,...] [--p2-corpora=ascii,...]"
                   " [--no-node] [--no-children]\n",
                   argv[0]);
      return 2;
    }
  }
  const bool haveNode = p2.node && std::system("node --version >/dev/null 2>&1") == 0;
  std::printf("== summary\n");

  std::vector<Row> p1 = {
      {"P1 runtime against the raw shared-group floor (every round <= 1.30 too)",
       Variant{"P1_Runtime"}, Variant{"P1_RawSharedGroup"}, Row::Reading::time, 1.15},
      {"P1 raw fresh VM against the raw shared-group floor", Variant{"P1_RawFreshVM"},
       Variant{"P1_RawSharedGroup"}, Row::Reading::time, std::nullopt},
  };
  if (haveNode) {
    p1.push_back({"P1 runtime against the Node vm peer", Variant{"P1_Runtime"},
                  Variant{"node p1", false, {"node", nodePeerPath(), "p1", "2000"}},
                  Row::Reading::time, 0.5});
  }
  int status = bench::runRows(p1, p2.rounds, "P1, a trivial run").status;
  status |= runP2(p2, haveNode);

  if (children) {
    std::printf("\nMemory, 8 consecutive runs of 100 000 notes in a process of its own:\n");
    for (const std::string& corpus : p2.corpora) {
      const nlohmann::json memory = inChild([&](FILE* out) { memoryJob(out, corpus); });
      if (!memory.is_object()) {
        std::printf("memory: %s: the child failed\n", corpus.c_str());
        status = 1;
        continue;
      }
      std::vector<double> times = memory["runSeconds"].get<std::vector<double>>();
      std::vector<double> sorted = times;
      std::sort(sorted.begin(), sorted.end());
      const double median = (sorted[3] + sorted[4]) / 2;
      const double bytes = memory["notesBytes"].get<double>();
      const double peak = memory["peakResidentKiB"].get<double>() * 1024;
      std::printf(
          "memory: %-9s (%.0f MB of notes): peak resident %.0f MB = %.2fx the notes' bytes"
          " (target <= 4: %s; %.0f MB before the runs); run seconds",
          corpus.c_str(), bytes / 1e6, peak / 1e6, peak / bytes,
          peak / bytes <= 4 ? "met" : "NOT met",
          memory["residentBeforeKiB"].get<double>() * 1024 / 1e6);
      for (double t : times) std::printf(" %.2f", t);
      std::printf("; slowest / median %.2fx (target <= 2)\n", sorted.back() / median);
    }
    const nlohmann::json leaks = inChild(leakJob);
    if (leaks.is_array()) {
      std::printf("leaks: resident MB after N trivial runs:");
      for (const auto& point : leaks) {
        std::printf(" %d:%.1f", point["runs"].get<int>(),
                    point["residentKiB"].get<double>() / 1024);
      }
      std::printf("\n");
    }
    const nlohmann::json budget = inChild(budgetJob);
    if (budget.is_object()) {
      std::printf("budget: while(true) under a 0.1 s limit failed after (s):");
      double worst = 0;
      for (const auto& seconds : budget["seconds"]) {
        std::printf(" %.3f", seconds.get<double>());
        worst = std::max(worst, seconds.get<double>());
      }
      std::printf("; worst / limit %.2fx\n", worst / 0.1);
    }
  }
  return status;
}
