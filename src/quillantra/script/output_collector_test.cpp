// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/output_collector.h"

#include <gtest/gtest.h>

#include "quillantra/base/internal/compacted.h"
#include "quillantra/script/internal/script_testing.h"

namespace quillantra {
namespace {

using testing::changeFileOutput;
using testing::insertOutput;
using testing::newFileOutput;
using testing::noOutputs;

// Checks which collectors a declaration yields, when effects appear and in what order, and the
// compacted helper that effects() relies on. The tests write to the collectors directly rather
// than from a script. effects() reads the collectors anew at each call, so one output can be
// checked before and after a write.
TEST(OutputCollector, BuildsOneCollectorPerDeclaredOutput) {
  const auto none = OutputCollector::make(noOutputs());
  EXPECT_FALSE(none->newFileContentCollector());
  EXPECT_FALSE(none->changeFileContentCollector());
  EXPECT_FALSE(none->insertTextCollector());
  EXPECT_EQ(none->effects(), Effects{});

  const auto change = OutputCollector::make(changeFileOutput("Todo", FileChangeCompletion::notify));
  ASSERT_TRUE(change->changeFileContentCollector());
  EXPECT_FALSE(change->newFileContentCollector());
  EXPECT_EQ(change->changeFileContentCollector()->filename(), "Todo");
  EXPECT_EQ(change->fileChangeCompletion(), FileChangeCompletion::notify);

  const auto created = OutputCollector::make(newFileOutput(FileChangeCompletion::showFile));
  ASSERT_TRUE(created->newFileContentCollector());
  // A new file has no declared name; the script's side shows this as an undefined filename.
  EXPECT_EQ(created->newFileContentCollector()->filename(), std::nullopt);
}

TEST(OutputCollector, EffectsFollowTheFlagsNotTheValues) {
  const auto output = OutputCollector::make(insertOutput());
  EXPECT_TRUE(output->effects().textEffects.empty()) << "nothing written yet";
  // An empty string must still produce an effect, so a collector cannot tell "written" from "not
  // written" by looking at its text.
  output->insertTextCollector()->setText("");
  ASSERT_EQ(output->effects().textEffects.size(), 1u) << "the empty string counts as a write";
  output->insertTextCollector()->setText("first");
  output->insertTextCollector()->setText("second");
  // Later writes replace earlier ones: one effect with "second", not two effects.
  EXPECT_EQ(output->effects(), (Effects{{TextEffect{TextMutation::insert("second")}}, {}}));
  EXPECT_EQ(output->effects(), output->effects()) << "reading effects changes nothing";
}

TEST(OutputCollector, FileEffectsCarryTheDeclaredNameAndCompletionWithCreateBeforeChange) {
  const auto newFile = NewFileContentCollector::make();
  const auto changeFile = ChangeFileContentCollector::make(*Filename::from("Todo"));
  // Both file collectors are passed in by hand, since a declaration gives only one of them.
  const auto output =
      OutputCollector::make(FileChangeCompletion::showFileInNewTab, newFile, changeFile, nullptr);
  // The change is written first on purpose, so that the expected order can only come from
  // effects() and not from the order of the writes.
  changeFile->setContent("changed");
  newFile->setContent("created");
  const Effects expected{
      {},
      {FileEffect{FileMutation::create("created"), FileChangeCompletion::showFileInNewTab},
       FileEffect{FileMutation::change(*Filename::from("Todo"), "changed"),
                  FileChangeCompletion::showFileInNewTab}}};
  EXPECT_EQ(output->effects(), expected);
}

TEST(Compacted, KeepsThePresentValuesInOrder) {
  EXPECT_EQ(compacted(std::vector<std::optional<int>>{std::nullopt, std::nullopt}),
            std::vector<int>{});
  EXPECT_EQ(compacted(std::vector<std::optional<int>>{3, 1, 2}), (std::vector<int>{3, 1, 2}));
  // Gaps at the front and in the middle close up without reordering the rest.
  EXPECT_EQ(compacted(std::vector<std::optional<int>>{std::nullopt, 1, std::nullopt, 2}),
            (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace quillantra
