// Runs arbitrary bytes as a plugin script, and hands the same bytes to the script as a note
// and as texts, with every input and output declared. A run may fail, never crash, hang or
// leak; a limit of half a second stops runaway scripts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quillantra/script/environment.h"

namespace {

using namespace quillantra;
using Selection = Manifest::Input::Selection;

// Hands out the bytes of the current input.
class BytesProvider : public InputProvider {
 public:
  std::string bytes;
  std::vector<Note> notes(Selection) override { return {Note{bytes, bytes, bytes}}; }
  std::optional<std::string> text(Selection) override { return bytes; }
};

class EchoIDs : public ExtractsNoteID {
 public:
  std::optional<std::string> extractNoteID(const std::string& text) override {
    if (text.empty()) return std::nullopt;
    return text;
  }
};

}  // namespace

// The engine, built without RTTI, releases its own shared_ptr control blocks through the
// instrumented libstdc++ code that this program exports; UBSan cannot read their vptr.
extern "C" __attribute__((no_sanitize("address", "undefined"))) const char*
__ubsan_default_options() {
  // Called while the sanitizer runtime starts, before its shadow memory exists: the path is
  // put together in a static buffer, by plain uninstrumented loops.
  static char options[4096];
  const char* const file = __FILE__;
  const char* const prefix =
      "print_stacktrace=1:external_symbolizer_path=/usr/bin/llvm-symbolizer:suppressions=";
  const char* const suppressions = "/../src/quillantra/script/ubsan_suppressions.txt";
  std::size_t folder = 0;
  for (std::size_t i = 0; file[i] != '\0'; ++i) {
    if (file[i] == '/') folder = i;
  }
  std::size_t n = 0;
  for (std::size_t i = 0; prefix[i] != '\0' && n + 1 < sizeof options; ++i)
    options[n++] = prefix[i];
  for (std::size_t i = 0; i < folder && n + 1 < sizeof options; ++i) options[n++] = file[i];
  for (std::size_t i = 0; suppressions[i] != '\0' && n + 1 < sizeof options; ++i) {
    options[n++] = suppressions[i];
  }
  options[n] = '\0';
  return options;
}

// Small records the engine allocates inside itself and keeps (per-thread data of its own
// helper threads, among others); nothing of ours is covered.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libjavascriptcoregtk-4.1.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static const Manifest manifest(
      "fuzz", "Fuzz", "", Version(1, 0, 0), Date{}, Version(1, 0, 0), {},
      Manifest::Input({Selection::all, Selection::selected}, {Selection::all, Selection::selected}),
      Manifest::Output(Manifest::Output::Change{*Filename::from("Target")},
                       FileChangeCompletion::notify, Manifest::Output::Text::insert),
      {});
  // One environment for the whole run, as a host keeps one: every input gets a new context
  // in the same context group.
  static const auto provider = std::make_shared<BytesProvider>();
  static const auto environment =
      Environment::make(provider, std::make_shared<EchoIDs>(), std::chrono::duration<double>(0.5));
  provider->bytes = bytes;
  auto context = environment->context(manifest);
  if (!context) return 0;
  (void)(*context)->execute(JavaScript{bytes});
  return 0;
}
