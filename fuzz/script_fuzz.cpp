// SPDX-License-Identifier: MIT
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

// The sanitizer settings for the engine library come from the test support this program
// links (tests/support/engine_sanitizer_defaults.cpp).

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
