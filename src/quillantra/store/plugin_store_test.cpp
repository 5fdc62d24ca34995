// SPDX-License-Identifier: MIT
#include "quillantra/store/plugin_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/plugin_folder_fixture.h"

namespace quillantra {
namespace {

using Installed = PluginState::Installed;
using Available = PluginState::Available;

// The tests use `name` as the plugin's identifier too, so two calls with one name give duplicates
// that the title can tell apart.
Plugin pluginNamed(const std::string& name, const std::string& title = "Title",
                   const std::string& code = "") {
  testsupport::ManifestFields fields;
  fields.name = name;
  fields.title = title;
  return testsupport::loadPlugin(fields, code);
}

// The states in identifier order, for comparing stores whose all() order is unspecified.
std::vector<PluginState> statesById(const PluginStore& store) {
  auto states = store.all();
  // A store holds each identifier once, so the raw values give one fixed order.
  std::sort(states.begin(), states.end(),
            [](const auto& a, const auto& b) { return a.id().rawValue() < b.id().rawValue(); });
  return states;
}

// Returns a pointer into `states`, valid only while that vector lives, or null when no state has
// the identifier.
const PluginState* find(const std::vector<PluginState>& states, std::string_view id) {
  for (const auto& state : states) {
    if (state.id() == PluginIdentifier(std::string(id))) return &state;
  }
  return nullptr;
}

// Counts calls and keeps what all() showed during the last one.
struct RecordingDelegate final : PluginStoreDelegate {
  int calls = 0;
  PluginStore* lastStore = nullptr;
  std::vector<PluginState> seen;
  void pluginStoreDidChange(PluginStore& store) override {
    ++calls;
    lastStore = &store;
    // Reading the store from inside the call shows whether the change was made before the delegate
    // was told.
    seen = store.all();
  }
};

class PluginStoreTest : public ::testing::Test {
 protected:
  const Plugin a_ = pluginNamed("org.example.a", "Alpha");
  const Plugin b_ = pluginNamed("org.example.b", "Beta");
  // Stands for an outdated record; the tests need it to differ from the plugins' own checksums.
  const Checksum stale_ = Checksum(std::string(64, 'f'));
};

TEST_F(PluginStoreTest, EmptyAvailableListGivesAnEmptyStoreWhateverTheRecords) {
  // Records only mark entries made from available plugins and never create one, so this record has
  // nothing to attach to.
  const auto store = PluginStore::make({}, {InstalledPlugin(a_.id(), a_.checksum())});
  EXPECT_TRUE(store->all().empty());
}

TEST_F(PluginStoreTest, RecordsMarkTheirPluginsInstalledUnchangedAndUnknownOnesAreDropped) {
  const auto store = PluginStore::make(
      {AvailablePlugin(a_, PluginType::builtIn), AvailablePlugin(b_, PluginType::userInstalled)},
      {InstalledPlugin(a_.id(), stale_),
       InstalledPlugin(PluginIdentifier("org.example.gone"), stale_)});
  const auto states = statesById(*store);
  ASSERT_EQ(states.size(), 2u);
  // The outdated checksum is kept as recorded and not brought up to date, because its difference
  // from the current one is what shows that the plugin needs re-enabling.
  EXPECT_EQ(states[0], PluginState(a_, PluginType::builtIn, Installed{stale_}));
  EXPECT_EQ(states[1], PluginState(b_, PluginType::userInstalled, Available{}));

  // Enabling an identifier the store does not hold must not add an entry.
  store->enablePlugin(PluginIdentifier("org.example.gone"));
  EXPECT_EQ(statesById(*store), states);
  store->enablePlugin(a_.id());
  // The temporary vector lives until the comparison is done, so the pointer into it is still valid
  // here.
  EXPECT_EQ(find(store->all(), "org.example.a")->state(),
            PluginState::State(Installed{a_.checksum()}));
}

TEST_F(PluginStoreTest, DuplicatesResolveToTheLastOccurrence) {
  const Plugin laterA = pluginNamed("org.example.a", "Alpha, later");
  // Both lists name one identifier twice. The second plugin wins with its own type,
  // `userInstalled`, and the second record replaces `stale_`.
  const auto store = PluginStore::make(
      {AvailablePlugin(a_, PluginType::builtIn),
       AvailablePlugin(laterA, PluginType::userInstalled)},
      {InstalledPlugin(a_.id(), stale_), InstalledPlugin(a_.id(), laterA.checksum())});
  const auto states = store->all();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0],
            PluginState(laterA, PluginType::userInstalled, Installed{laterA.checksum()}));
}

TEST_F(PluginStoreTest, NfcAndNfdIdentifiersNameOnePlugin) {
  const Plugin nfc = pluginNamed("org.example.caf\u00E9");
  const Plugin nfd = pluginNamed("org.example.cafe\u0301", "Decomposed");
  // The composed and decomposed spellings are equal keys, so the second plugin replaces the first.
  // The record, spelt the composed way, must still find the entry of the decomposed one.
  const auto store = PluginStore::make(
      {AvailablePlugin(nfc, PluginType::builtIn), AvailablePlugin(nfd, PluginType::builtIn)},
      {InstalledPlugin(PluginIdentifier("org.example.caf\u00E9"), nfd.checksum())});
  auto states = store->all();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], PluginState(nfd, PluginType::builtIn, Installed{nfd.checksum()}));
  store->disablePlugin(PluginIdentifier("org.example.caf\u00E9"));
  EXPECT_EQ(store->all()[0].state(), PluginState::State(Available{}));
}

TEST_F(PluginStoreTest, EnableAndDisableTellTheDelegateAfterTheChangeInEveryCase) {
  const auto store = PluginStore::make({AvailablePlugin(a_, PluginType::builtIn)}, {});
  const auto delegate = std::make_shared<RecordingDelegate>();
  store->setDelegate(delegate);

  store->enablePlugin(a_.id());
  EXPECT_EQ(delegate->calls, 1);
  EXPECT_EQ(delegate->lastStore, store.get());
  ASSERT_EQ(delegate->seen.size(), 1u);
  EXPECT_EQ(delegate->seen[0].state(), PluginState::State(Installed{a_.checksum()}));

  store->enablePlugin(a_.id());  // already up to date
  // The delegate is told about each request, not each difference: the first enable, the repeated
  // one and the unknown identifier make 3 calls.
  store->enablePlugin(PluginIdentifier("org.example.unknown"));
  EXPECT_EQ(delegate->calls, 3);

  store->disablePlugin(a_.id());
  EXPECT_EQ(delegate->seen[0].state(), PluginState::State(Available{}));
  store->disablePlugin(a_.id());  // already available
  store->disablePlugin(PluginIdentifier("org.example.unknown"));
  // The three disable requests count the same way, taking 3 to 6.
  EXPECT_EQ(delegate->calls, 6);
  EXPECT_EQ(store->all().size(), 1u);
}

TEST_F(PluginStoreTest, DelegateIsHeldWeakly) {
  const auto store = PluginStore::make({AvailablePlugin(a_, PluginType::builtIn)}, {});
  auto delegate = std::make_shared<RecordingDelegate>();
  store->setDelegate(delegate);
  // Observes the delegate without owning it, so it expires on `reset` only if the store holds no
  // owning pointer.
  const std::weak_ptr<RecordingDelegate> watch = delegate;
  delegate.reset();
  EXPECT_TRUE(watch.expired()) << "the store must not keep its delegate alive";

  // With no delegate left to tell, requests must still change the states.
  store->enablePlugin(a_.id());
  EXPECT_EQ(store->all()[0].state(), PluginState::State(Installed{a_.checksum()}));
  store->disablePlugin(a_.id());
  EXPECT_EQ(store->all()[0].state(), PluginState::State(Available{}));
}

TEST_F(PluginStoreTest, DelegateMayReleaseTheStoreDuringTheCall) {
  // Holds the only lasting owner of the store and drops it while `enablePlugin` is still running.
  // `notifyDelegate` keeps its own shared pointer, so the store is destroyed only after the
  // callback has returned.
  struct Owner final : PluginStoreDelegate {
    std::shared_ptr<PluginStore> store;
    int calls = 0;
    void pluginStoreDidChange(PluginStore&) override {
      ++calls;
      store.reset();
    }
  };
  const auto owner = std::make_shared<Owner>();
  owner->store = PluginStore::make({AvailablePlugin(a_, PluginType::builtIn)}, {});
  // The store refers back to its owner weakly, so the two do not keep each other alive.
  owner->store->setDelegate(owner);
  owner->store->enablePlugin(a_.id());
  // The store is gone by now, so only the owner may be examined.
  EXPECT_EQ(owner->calls, 1);
  EXPECT_EQ(owner->store, nullptr);
}

TEST_F(PluginStoreTest, InstallAndUninstallWriteOneLineAndChangeNothing) {
  // Starts from an outdated record so that a request which wrongly enabled the plugin would change
  // the checksum and be noticed.
  const auto store = PluginStore::make({AvailablePlugin(a_, PluginType::userInstalled)},
                                       {InstalledPlugin(a_.id(), stale_)});
  const auto delegate = std::make_shared<RecordingDelegate>();
  store->setDelegate(delegate);
  const auto before = store->all();

  struct Case {
    // A pointer to member lets one loop run both kinds of request.
    void (PluginStore::*request)(const PluginIdentifier&);
    std::string id;
    std::string line;
  };
  const Case cases[] = {
      {&PluginStore::installPlugin, "org.example.a",
       "install PluginIdentifier(rawValue: \"org.example.a\")\n"},
      {&PluginStore::uninstallPlugin, "org.example.a",
       "uninstall PluginIdentifier(rawValue: \"org.example.a\")\n"},
      {&PluginStore::uninstallPlugin, "not held",
       "uninstall PluginIdentifier(rawValue: \"not held\")\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    ((*store).*c.request)(PluginIdentifier(c.id));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
  // An unchanged map is walked in the same order, so the lists can be compared without sorting.
  EXPECT_EQ(store->all(), before);
  EXPECT_EQ(delegate->calls, 0);
}

TEST_F(PluginStoreTest, SortedIsStableAndPassesOnThePredicatesFirstError) {
  std::vector<AvailablePlugin> available;
  // Gives 20 plugins of each title. As 40 is not a power of two, the merge sort also meets uneven
  // runs: its last pass, at width 32, merges 32 states with 8.
  for (int i = 0; i < 40; ++i) {
    available.emplace_back(pluginNamed("org.example." + std::to_string(i), i % 2 ? "Odd" : "Even"),
                           PluginType::builtIn);
  }
  const auto store = PluginStore::make(available, {});
  // Cannot fail, but returns `std::expected` because `sorted` accepts only predicates of that
  // form.
  const auto byTitle = [](const PluginState& x, const PluginState& y) {
    return std::expected<bool, std::string>(x.plugin().manifest().title() <
                                            y.plugin().manifest().title());
  };
  const auto sorted = store->sorted(byTitle);
  ASSERT_TRUE(sorted);
  // Equal titles keep the order of all().
  std::vector<PluginState> expected;
  // "Even" sorts before "Odd", so a stable sort gives the even group and then the odd one, each in
  // the order of `all()`.
  for (const char* title : {"Even", "Odd"}) {
    for (const auto& state : store->all()) {
      if (state.plugin().manifest().title() == title) expected.push_back(state);
    }
  }
  EXPECT_EQ(*sorted, expected);

  int calls = 0;
  const auto failing = [&](const PluginState&,
                           const PluginState&) -> std::expected<bool, std::string> {
    // The first pass compares 20 pairs once each, so the fifth call falls on the pair at positions
    // 8 and 9, well before the sort is finished.
    if (++calls == 5) return std::unexpected("fifth comparison failed");
    return false;
  };
  const auto failed = store->sorted(failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "fifth comparison failed");
  EXPECT_EQ(calls, 5) << "the sort stops at the first error";
}

TEST_F(PluginStoreTest, RecordsOfInstalledEntriesRebuildTheSameStates) {
  const Plugin c = pluginNamed("org.example.c");
  const std::vector<AvailablePlugin> available = {AvailablePlugin(a_, PluginType::builtIn),
                                                  AvailablePlugin(b_, PluginType::userInstalled),
                                                  AvailablePlugin(c, PluginType::userInstalled)};
  // Covers the three cases: `a_` enabled with its current checksum, `b_` with an outdated one, and
  // `c` not enabled.
  const auto old = PluginStore::make(available, {InstalledPlugin(b_.id(), stale_)});
  old->enablePlugin(a_.id());
  std::vector<InstalledPlugin> records;
  for (const auto& state : old->all()) {
    // Null for an available entry, which needs no record because `make` starts every plugin as
    // available.
    if (const auto* installed = std::get_if<Installed>(&state.state())) {
      records.emplace_back(state.id(), installed->checksum);
    }
  }
  // Two separate maps may be walked in different orders, so both sides are sorted by identifier
  // first.
  EXPECT_EQ(statesById(*PluginStore::make(available, records)), statesById(*old));
}

}  // namespace
}  // namespace quillantra
