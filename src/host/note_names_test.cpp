// SPDX-License-Identifier: MIT
#include "quillantra/host/note_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quillantra {
namespace {

// Enough names for several parts to be sorted apart and merged, with names that are prefixes
// of others, duplicates and bytes above 0x7F: every split of the work gives byte order.
TEST(NoteNames, SortsInByteOrderWhateverTheNumberOfThreads) {
  std::vector<std::string> owned;
  for (int i = 0; i < 40000; ++i) owned.push_back(std::to_string(i * 7919 % 40000) + ".md");
  for (const char* name : {"a.md", "a.md", "a.md.md", "\xC3\xA9.md", "B.txt", "b.txt"}) {
    owned.emplace_back(name);
  }
  std::shuffle(owned.begin(), owned.end(), std::mt19937(7));
  std::vector<std::string> expected = owned;
  std::sort(expected.begin(), expected.end());

  for (const std::size_t threads : {1, 2, 3, 4, 8, 64}) {
    const NoteNames names = NoteNames::sorted({owned.begin(), owned.end()}, threads);
    ASSERT_EQ(names.size(), expected.size()) << threads;
    std::size_t misplaced = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) misplaced += names[i] != expected[i];
    EXPECT_EQ(misplaced, 0u) << threads;
    EXPECT_TRUE(names.contains("39999.md")) << threads;
    EXPECT_TRUE(names.contains("a.md")) << threads;
    EXPECT_FALSE(names.contains("a")) << threads;
    EXPECT_FALSE(names.contains("40000.md")) << threads;
  }
  const NoteNames none = NoteNames::sorted({}, 4);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(none.contains(""));
}

}  // namespace
}  // namespace quillantra
