// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_list_content.h"

#include <gtest/gtest.h>

#include "quillantra/presentation/sortable.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;

// Checks which plugin the detail content shows for a selected identifier. One overview holds
// identifier "a" in two groups and "b" in one; a table of identifiers then runs through
// forSelection, and the title tells which of the duplicates was chosen.
PluginViewModel model(std::string id, Enablement enablement, std::string title) {
  return PluginViewModel(PluginIdentifier(std::move(id)), std::move(title), {}, "", "1.0.0", "",
                         false, enablement, {}, {});
}

TEST(PluginListContent, ChoosesTheFirstViewModelOfTheStoredOverview) {
  // The disabled "a" is given first, so getting "A" shows that the group order decides, not the
  // order given to the constructor.
  const PluginOverviewViewModel overview(
      {model("a", Enablement::disabled, "A disabled"), model("a", Enablement::enabled, "A"),
       model("b", Enablement::needsReenabling, "B")},
      byTitle);
  struct Case {
    std::optional<PluginIdentifier> identifier;
    std::optional<std::string> expectedTitle;  // none: the empty content
  };
  const Case cases[] = {
      {PluginIdentifier("a"), "A"},  // enabled comes before disabled
      {PluginIdentifier("b"), "B"},
      {PluginIdentifier("gone"), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto content = PluginListContent::forSelection(overview, c.identifier);
    if (c.expectedTitle) {
      // Ends the test on null, before the next line dereferences the pointer.
      ASSERT_NE(content.pluginViewModel(), nullptr);
      EXPECT_EQ(content.pluginViewModel()->title(), *c.expectedTitle);
    } else {
      EXPECT_TRUE(content.isEmpty());
    }
  }
}

}  // namespace
}  // namespace quillantra
