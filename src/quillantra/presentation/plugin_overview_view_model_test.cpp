// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_overview_view_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "quillantra/presentation/sortable.h"
#include "quillantra/text/internal/unicode_text.h"
#include "support/plugin_folder_fixture.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;

// The description carries a serial number so that tests can see the given order.
PluginViewModel viewModel(std::string title, Enablement enablement, int serial = 0) {
  // The serial is part of the identifier too, so equal titles with different serials are different
  // plugins: "B" with serial 2 becomes "B#2".
  return PluginViewModel(PluginIdentifier(title + "#" + std::to_string(serial)), title, {},
                         std::to_string(serial), "1.0.0", "", false, enablement, {}, {});
}

std::vector<std::string> titles(const std::vector<PluginViewModel>& list) {
  std::vector<std::string> out;
  for (const auto& vm : list) out.push_back(vm.title());
  return out;
}

TEST(PluginOverviewViewModel, EmptyListGivesThreeEmptyGroups) {
  const PluginOverviewViewModel overview({}, byTitle);
  EXPECT_TRUE(overview.enabled().empty());
  EXPECT_TRUE(overview.broken().empty());
  EXPECT_TRUE(overview.disabled().empty());
}

TEST(PluginOverviewViewModel, GroupsByEnablementAndSortsEachGroupByTitle) {
  // The enabled titles arrive as zeta, Zulu, Alpha, and "alpha" occurs in two groups, so skipping
  // the sort or mixing the groups would fail the checks.
  const PluginOverviewViewModel overview(
      {viewModel("zeta", Enablement::enabled), viewModel("Beta", Enablement::disabled),
       viewModel("alpha", Enablement::needsReenabling), viewModel("Zulu", Enablement::enabled),
       viewModel("alpha", Enablement::disabled), viewModel("Alpha", Enablement::enabled)},
      byTitle);
  // Upper case before lower case, whatever the locale.
  EXPECT_EQ(titles(overview.enabled()), (std::vector<std::string>{"Alpha", "Zulu", "zeta"}));
  EXPECT_EQ(titles(overview.broken()), (std::vector<std::string>{"alpha"}));
  // 'B' is U+0042 and 'a' is U+0061, so "Beta" comes first although a dictionary would put it
  // second.
  EXPECT_EQ(titles(overview.disabled()), (std::vector<std::string>{"Beta", "alpha"}));
}

TEST(PluginOverviewViewModel, EqualTitlesKeepTheGivenOrder) {
  // "Caf\u00E9" and "Cafe\u0301" are canonically equivalent: neither is before the other.
  const PluginOverviewViewModel overview(
      {viewModel("Caf\u00E9", Enablement::enabled, 1), viewModel("B", Enablement::enabled, 2),
       viewModel("Cafe\u0301", Enablement::enabled, 3),
       viewModel("Caf\u00E9", Enablement::enabled, 4)},
      byTitle);
  std::vector<std::string> serials;
  for (const auto& vm : overview.enabled()) serials.push_back(vm.description());
  // "B" sorts first and gives 2; the three spellings of the other title tie and keep their given
  // order 1, 3, 4. Comparing raw bytes would put the decomposed form first among them and give 2,
  // 3, 1, 4.
  EXPECT_EQ(serials, (std::vector<std::string>{"2", "1", "3", "4"}));
}

TEST(PluginOverviewViewModel, ThousandsStaySortedStableAndComplete) {
  std::vector<PluginViewModel> all;
  // The fixed seed gives the same engine output on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const Enablement enablements[] = {Enablement::enabled, Enablement::needsReenabling,
                                    Enablement::disabled};
  for (int i = 0; i < 3000; ++i) {
    // With 200 titles and three enablements, 3000 view models average five for each combination,
    // so ties are plentiful. The loop index becomes the description and records the given order.
    all.push_back(
        viewModel("Plugin " + std::to_string(random() % 200), enablements[random() % 3], i));
  }
  // The constructor takes its vector by value, so `all` is copied here and still has its full size
  // for the final count.
  const PluginOverviewViewModel overview(all, byTitle);
  std::size_t total = 0;
  for (const auto* group : {&overview.enabled(), &overview.broken(), &overview.disabled()}) {
    total += group->size();
    for (std::size_t i = 1; i < group->size(); ++i) {
      const auto& a = (*group)[i - 1];
      const auto& b = (*group)[i];
      ASSERT_EQ(a.enablement(), group->front().enablement());
      // No element may belong before its predecessor. Equal titles pass this check and are tested
      // for stability next.
      ASSERT_FALSE(byTitle(b, a)) << "out of order at " << i;
      // byTitle(b, a) is already known to be false, so a false result here as well means a tie,
      // and the smaller serial must come first. The serials are compared as numbers because as
      // text "10" would come before "9".
      if (!byTitle(a, b)) {
        ASSERT_LT(std::stoi(a.description()), std::stoi(b.description()));
      }
    }
  }
  // A view model dropped or repeated while grouping or sorting would show up as a wrong sum.
  EXPECT_EQ(total, all.size());
}

TEST(ByTitle, OrdersByScalarValuesOfNfcForms) {
  // byTitle also accepts this small type, which offers only title(), so the ordering is tested
  // without building whole view models.
  struct Titled {
    std::string text;
    const std::string& title() const { return text; }
  };
  EXPECT_TRUE(byTitle(Titled{"Zebra"}, Titled{"apple"}));
  EXPECT_FALSE(byTitle(Titled{"apple"}, Titled{"Zebra"}));
  // False in both directions, here and on the next line, is what makes the two spellings
  // equivalent to a sort.
  EXPECT_FALSE(byTitle(Titled{"Caf\u00E9"}, Titled{"Cafe\u0301"}));
  EXPECT_FALSE(byTitle(Titled{"Cafe\u0301"}, Titled{"Caf\u00E9"}));
  EXPECT_TRUE(byTitle(Titled{""}, Titled{"a"}));
  // An element must not come before itself; a strict weak ordering, which std::stable_sort
  // requires, depends on that.
  EXPECT_FALSE(byTitle(Titled{"a"}, Titled{"a"}));
}

}  // namespace
}  // namespace quillantra

namespace quillantra {
namespace {

TEST(TitleCompare, AgreesWithTextCompare) {
  const std::string titles[] = {"",
                                "a",
                                "B",
                                "Caf\u00E9",
                                "Cafe\u0301",
                                "Cafe",
                                "\u00C5ngstr\u00F6m",
                                "A\u030Angstro\u0308m",
                                "\xFF\xFE",
                                "a\xC3",
                                "\u212B",
                                "\U0001F600 smile",
                                "\uFFFD",
                                "z\u0327\u0301",
                                "z\u0301\u0327"};
  // Runs through all ordered pairs, so both argument orders and each string against itself are
  // covered.
  for (const auto& a : titles) {
    for (const auto& b : titles) {
      EXPECT_EQ(titleCompare(a, b), textCompare(a, b)) << a << " vs " << b;
    }
  }
}

TEST(PluginOverviewViewModel, OfAStoreGroupsItsStatesByTitleWithTiesInIdentifierOrder) {
  const auto plugin = [](std::string name, std::string title) {
    testsupport::ManifestFields fields;
    fields.name = std::move(name);
    fields.title = std::move(title);
    return testsupport::loadPlugin(fields);
  };
  // Given in an order that neither titles nor identifiers follow.
  const std::vector<AvailablePlugin> available = {
      {plugin("org.example.c", "Same"), PluginType::userInstalled},
      {plugin("org.example.a", "Same"), PluginType::userInstalled},
      {plugin("org.example.z", "Alpha"), PluginType::builtIn},
      {plugin("org.example.b", "Same"), PluginType::builtIn},
  };
  // "b" is installed with its current checksum (available[3] is that plugin) and ends up enabled.
  // "z" is installed with a different checksum and ends up broken. "a" and "c" are not installed
  // and end up disabled.
  const auto store = PluginStore::make(
      available, {InstalledPlugin(PluginIdentifier("org.example.b"), available[3].plugin().checksum()),
                  InstalledPlugin(PluginIdentifier("org.example.z"), Checksum("stale"))});
  const PluginOverviewViewModel overview = PluginOverviewViewModel::of(*store);
  const auto ids = [](const std::vector<PluginViewModel>& group) {
    std::vector<std::string> out;
    for (const auto& vm : group) out.push_back(vm.id().rawValue());
    return out;
  };
  EXPECT_EQ(ids(overview.enabled()), (std::vector<std::string>{"org.example.b"}));
  EXPECT_EQ(ids(overview.broken()), (std::vector<std::string>{"org.example.z"}));
  EXPECT_EQ(ids(overview.disabled()), (std::vector<std::string>{"org.example.a", "org.example.c"}));
  // Another order is the host's to choose; ties still in identifier order.
  const auto reversed = PluginOverviewViewModel::of(
      *store, [](const PluginViewModel& a, const PluginViewModel& b) { return byTitle(b, a); });
  // Both titles are "Same", so swapping the arguments of byTitle still reports a tie, and "a"
  // stays before "c" instead of the pair being reversed.
  EXPECT_EQ(ids(reversed.disabled()), (std::vector<std::string>{"org.example.a", "org.example.c"}));
}

}  // namespace
}  // namespace quillantra
