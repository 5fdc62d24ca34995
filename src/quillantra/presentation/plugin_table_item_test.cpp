// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_table_item.h"

#include <gtest/gtest.h>

#include "quillantra/presentation/sortable.h"
#include "quillantra/presentation/table_localized_strings.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;
using Kind = SelectionAfterReplace::Kind;

// An empty title is replaced by the id, so most rows here are sorted and shown by their id. The
// copy has to happen before the id is moved into the PluginIdentifier.
PluginViewModel model(std::string id, Enablement enablement, std::string title = "") {
  if (title.empty()) title = id;
  return PluginViewModel(PluginIdentifier(std::move(id)), std::move(title), {}, "", "1.0.0", "",
                         false, enablement, {}, {});
}

PluginOverviewViewModel overview(std::vector<PluginViewModel> models) {
  return PluginOverviewViewModel(std::move(models), byTitle);
}

// "#Group" for a group row, the label otherwise.
std::vector<std::string> texts(const std::vector<PluginTableItem>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back((item.isGroup() ? "#" : "") + item.text());
  return result;
}

TEST(PluginTableItems, HeadersAppearAsTheGroupsDo) {
  struct Case {
    std::vector<PluginViewModel> models;
    std::vector<std::string> expected;
  };
  // The first header is there even with no plugins at all, while the other two come only with rows
  // below them. Within a group the rows follow the title, so b and a come out as a, b. The warning
  // row has two spaces, the label's separator and the marker's own.
  const Case cases[] = {
      {{}, {"#Enabled Plugins"}},
      {{model("b", Enablement::disabled), model("a", Enablement::disabled)},
       {"#Enabled Plugins", "#Disabled Plugins", "a", "b"}},
      {{model("d", Enablement::disabled), model("w", Enablement::needsReenabling),
        model("e", Enablement::enabled)},
       {"#Enabled Plugins", "e", "#Plugins with Warnings", "w  \u26A0\uFE0F", "#Disabled Plugins",
        "d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(pluginTableItems(overview(c.models))), c.expected);
}

TEST(PluginTableItems, GroupTitlesAreLookedUpOnEveryCall) {
  // Built before the translations are installed, so translated headers can only come from a lookup
  // made inside pluginTableItems.
  const auto o = overview({model("w", Enablement::needsReenabling)});
  installLocalizedStrings(
      std::make_shared<TableLocalizedStrings>(std::map<std::string, std::string, std::less<>>{
          {"Enabled Plugins", "Aktiviert"}, {"Plugins with Warnings", "Mit Warnungen"}}));
  const auto translated = texts(pluginTableItems(o));
  // Removes the translations before the last check, which formats the same overview again and
  // expects the English key.
  installLocalizedStrings(nullptr);
  EXPECT_EQ(translated,
            (std::vector<std::string>{"#Aktiviert", "#Mit Warnungen", "w  \u26A0\uFE0F"}));
  EXPECT_EQ(texts(pluginTableItems(o))[0], "#Enabled Plugins");
}

TEST(PluginTableItems, RowsOutsideTheItemsHoldNothing) {
  const auto items = pluginTableItems(overview({model("a", Enablement::enabled)}));
  EXPECT_EQ(itemAt(items, -1), nullptr);
  // The list has two items, the header at 0 and the plugin at 1, so 2 is the first row past the
  // end.
  EXPECT_EQ(itemAt(items, 2), nullptr);
  EXPECT_FALSE(selectedPluginIdentifier(items, -1));
  EXPECT_FALSE(selectedPluginIdentifier(items, 0));  // the header
  EXPECT_EQ(selectedPluginIdentifier(items, 1), PluginIdentifier("a"));
}

TEST(SelectionAfterReplace, FollowsThePluginNotTheRow) {
  // Rows: #Enabled, #Disabled, a, b
  const auto before = pluginTableItems(
      overview({model("a", Enablement::disabled), model("b", Enablement::disabled)}));
  // b enabled: #Enabled, b, #Disabled, a
  const auto afterEnable = pluginTableItems(
      overview({model("a", Enablement::disabled), model("b", Enablement::enabled)}));
  const auto withoutB = pluginTableItems(overview({model("a", Enablement::disabled)}));
  // Rows: #Enabled, b, #Disabled, a, b. The identifier b stands at 1 and at 4, and the lower row
  // must win.
  auto twice = afterEnable;
  twice.push_back(PluginTableItem::plugin(model("b", Enablement::disabled)));

  struct Case {
    const char* name;
    std::ptrdiff_t selected;
    // A reference, so each list must outlive the cases; all three are locals declared above.
    const std::vector<PluginTableItem>& after;
    SelectionAfterReplace expected;
  };
  // The selected row counts in the list before the change: 3 is b, 1 is the #Disabled header and 9
  // lies past its four rows. Results that select no row carry -1.
  const Case cases[] = {
      {"moved to another group", 3, afterEnable, {Kind::select, 1}},
      {"gone", 3, withoutB, {Kind::clear, -1}},
      {"first of two rows", 3, twice, {Kind::select, 1}},
      {"group row selected", 1, afterEnable, {Kind::unchanged, -1}},
      {"nothing selected", -1, afterEnable, {Kind::unchanged, -1}},
      {"row past the end", 9, afterEnable, {Kind::unchanged, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selectionAfterReplace(before, c.selected, c.after), c.expected);
  }
}

TEST(SelectionAfterReplace, MatchesCanonicallyEquivalentIdentifiers) {
  // The two ids differ in bytes, one precomposed and one an e with a combining acute, yet must
  // count as the same plugin. It moves from row 1 to row 2, below both headers.
  const auto before = pluginTableItems(overview({model("caf\u00E9", Enablement::enabled)}));
  const auto after = pluginTableItems(overview({model("cafe\u0301", Enablement::disabled)}));
  EXPECT_EQ(selectionAfterReplace(before, 1, after), (SelectionAfterReplace{Kind::select, 2}));
}

}  // namespace
}  // namespace quillantra
