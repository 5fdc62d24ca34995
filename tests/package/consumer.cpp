// SPDX-License-Identifier: MIT
// A tiny host built against the installed package: loads a plugin folder given on the command
// line and runs it with the selected text "the quick brown fox".
#include <cstdio>
#include <memory>

#include "quillantra/plugin/plugin.h"
#include "quillantra/script/environment.h"
#include "quillantra/version/version.h"

namespace {

class Host : public quillantra::InputProvider, public quillantra::ExtractsNoteID {
 public:
  std::vector<quillantra::Note> notes(quillantra::Manifest::Input::Selection) override {
    return {};
  }
  std::optional<std::string> text(quillantra::Manifest::Input::Selection) override {
    return "the quick brown fox";
  }
  std::optional<std::string> extractNoteID(const std::string&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace quillantra;
  if (argc != 2 || Version::fromString("1.2")->string() != "1.2.0") return 2;
  auto plugin = Plugin::load(Folder::atPath(argv[1]));
  if (!plugin) {
    std::fprintf(stderr, "%s\n", plugin.error().describe().c_str());
    return 1;
  }
  auto host = std::make_shared<Host>();
  auto context = Environment::make(host, host)->context(plugin->manifest());
  if (!context) return 1;
  auto effects = (*context)->execute(plugin->javaScript());
  if (!effects || effects->textEffects.size() != 1) return 1;
  std::printf("consumer ok: %s\n", effects->textEffects[0].mutation.text().c_str());
  return 0;
}
