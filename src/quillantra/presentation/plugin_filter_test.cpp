// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_filter.h"

#include <gtest/gtest.h>

#include "quillantra/presentation/sortable.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;

// Checks the plugin filter on a single plugin and on a whole overview. The model() helper reuses
// the title as identifier and fixes the version. The first test runs a table of queries against
// one plugin; the second filters a sorted overview and looks at what each group keeps.
PluginViewModel model(std::string title, std::vector<std::string> authors, std::string description,
                      Enablement enablement = Enablement::enabled) {
  return PluginViewModel(PluginIdentifier(title), title, std::move(authors), std::move(description),
                         "1.0.0", "", false, enablement, {}, {});
}

TEST(PluginFilter, MatchesTitleAuthorsAndDescriptionWithoutCase) {
  const auto plugin = model("Word Count", {"Ada Lovelace", "Ren\u00E9"}, "Counts the words");
  struct Case {
    const char* query;
    bool matches;
  };
  // In "count lines" the first word matches and the second does not, so the plugin is rejected:
  // one missing word is enough.
  const Case cases[] = {
      {"", true},
      {"   ", true},
      {"word", true},
      {"LOVELACE", true},
      {"counts words", true},  // every word, anywhere
      {"rene\u0301", true},    // canonically equivalent
      {"count lines", false},
      {"version", false},
      {"1.0.0", false},  // the version is not searched
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesFilter(plugin, c.query), c.matches) << c.query;
  }
}

TEST(PluginFilter, KeepsTheGroupsAndTheirOrder) {
  // "b note" is given before "a note", and byTitle swaps them here. filtered() passes no order of
  // its own, so finding "a note" first shows that the stored order survives.
  const PluginOverviewViewModel overview(
      {model("b note", {}, ""), model("a note", {}, ""), model("c", {}, ""),
       model("w note", {}, "", Enablement::needsReenabling),
       model("d", {}, "", Enablement::disabled)},
      byTitle);
  const auto result = filtered(overview, "note");
  ASSERT_EQ(result.enabled().size(), 2u);
  EXPECT_EQ(result.enabled()[0].title(), "a note");
  EXPECT_EQ(result.enabled()[1].title(), "b note");
  ASSERT_EQ(result.broken().size(), 1u);
  EXPECT_TRUE(result.disabled().empty());
  EXPECT_EQ(filtered(overview, ""), overview);
}

}  // namespace
}  // namespace quillantra
