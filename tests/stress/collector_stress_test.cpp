// SPDX-License-Identifier: MIT
// Many contexts of one environment, with inputs of every shape, while the engine's collector
// runs all the time (ctest starts this program with JSC_collectContinuously=true). Any engine
// value that the library holds where the collector cannot see it while it allocates is then
// freed under its hands: the next collection finds a live object pointing at a dead cell and
// the process crashes, or a run sees a wrong input. The script checks every note it gets and
// keeps some of them in globals, so that objects of earlier runs stay reachable and are
// visited again while later contexts are made.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quillantra/script/environment.h"

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;

class NotesProvider : public InputProvider {
 public:
  std::vector<Note> all;
  std::vector<Note> selected;
  std::string allText;
  std::vector<Note> notes(Selection selection) override {
    return selection == Selection::all ? all : selected;
  }
  std::optional<std::string> text(Selection) override { return allText; }
};

class NoIDs : public ExtractsNoteID {
 public:
  std::optional<std::string> extractNoteID(const std::string&) override { return std::nullopt; }
};

Manifest everythingDeclared() {
  return Manifest(
      "stress", "Stress", "", Version(1, 0, 0), Date{}, Version(1, 0, 0), {},
      Manifest::Input({Selection::all, Selection::selected}, {Selection::all, Selection::selected}),
      Manifest::Output(Manifest::Output::Change{*Filename::from("Target")},
                       FileChangeCompletion::notify, Manifest::Output::Text::insert),
      {});
}

// Notes of the given count and size; ASCII, accented or mixed by `kind`, so that both the
// one-byte and the two-byte paths of the note lists are taken.
std::vector<Note> notesOf(std::size_t count, std::size_t size, int kind) {
  const std::string pieces[] = {"plain ascii text ", "accentu\xC3\xA9 \xC3\xA0 la ligne ",
                                "\xD0\xBC\xD0\xB8\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 "};
  std::vector<Note> notes;
  notes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string content = "note " + std::to_string(i) + " ";
    while (content.size() < size) content += pieces[(kind + i) % 3 == 0 ? 0 : kind % 3];
    const std::string name = "n" + std::to_string(i) + ".md";
    notes.push_back(Note{"/notes/" + name, name, std::move(content)});
  }
  return notes;
}

// Checks every note's fields against their expected form, keeps a few objects in globals and
// reports what it saw.
constexpr char kScript[] = R"JS(
  const all = input.notes.all, selected = input.notes.selected;
  let bad = 0;
  for (let i = 0; i < all.length; i++) {
    const n = all[i];
    if (n.filename !== "n" + i + ".md" || n.path !== "/notes/" + n.filename ||
        !n.content.startsWith("note " + i + " ")) bad++;
  }
  globalThis.kept = (globalThis.kept || []).concat([all[0], selected, input, output.insert]);
  if (globalThis.kept.length > 64) globalThis.kept = globalThis.kept.slice(-32);
  output.insert.text = bad + ":" + all.length + ":" + selected.length + ":" +
                       input.text.all.length;
)JS";

TEST(CollectorStress, ContextsOfOneEnvironmentKeepTheirInputWhileTheCollectorRuns) {
  const auto provider = std::make_shared<NotesProvider>();
  const auto environment =
      Environment::make(provider, std::make_shared<NoIDs>(), std::chrono::seconds(60));
  const Manifest manifest = everythingDeclared();
  // Sizes around the thresholds where the lists change form: small, over 1 MiB (dropped and
  // collected after the run) and one large enough for the one-byte path and its helpers.
  struct Shape {
    std::size_t count, size;
  };
  const Shape shapes[] = {{1, 10}, {40, 200}, {700, 2000}, {3, 5000}, {1, 0}, {250, 150}};
  for (int round = 0; round < 24; ++round) {
    const Shape shape = shapes[round % std::size(shapes)];
    provider->all = notesOf(shape.count, shape.size, round);
    provider->selected =
        std::vector<Note>(provider->all.begin(), provider->all.begin() + shape.count / 2);
    provider->allText = std::string(static_cast<std::size_t>(round) * 17, 'x');
    auto context = environment->context(manifest);
    ASSERT_TRUE(context) << context.error().describe();
    const auto effects = (*context)->execute(JavaScript{kScript});
    ASSERT_TRUE(effects) << "round " << round << ": " << effects.error().message;
    ASSERT_EQ(effects->textEffects.size(), 1u);
    EXPECT_EQ(effects->textEffects[0].mutation.text(),
              "0:" + std::to_string(shape.count) + ":" + std::to_string(shape.count / 2) + ":" +
                  std::to_string(provider->allText.size()))
        << "round " << round;
  }
}

// Large inputs take the one-byte path with helper threads; one such context among small ones.
TEST(CollectorStress, LargeAsciiInputsBetweenSmallOnes) {
  const auto provider = std::make_shared<NotesProvider>();
  const auto environment =
      Environment::make(provider, std::make_shared<NoIDs>(), std::chrono::seconds(120));
  const Manifest manifest = everythingDeclared();
  for (int round = 0; round < 4; ++round) {
    const bool large = round % 2 == 1;
    provider->all = large ? notesOf(2200, 16 * 1024, 0) : notesOf(20, 100, round);
    provider->selected = {};
    provider->allText = "t";
    auto context = environment->context(manifest);
    ASSERT_TRUE(context) << context.error().describe();
    const auto effects = (*context)->execute(JavaScript{kScript});
    ASSERT_TRUE(effects) << "round " << round << ": " << effects.error().message;
    ASSERT_EQ(effects->textEffects.size(), 1u);
    EXPECT_EQ(effects->textEffects[0].mutation.text(),
              "0:" + std::to_string(provider->all.size()) + ":0:1")
        << "round " << round;
  }
}

}  // namespace
}  // namespace quillantra
