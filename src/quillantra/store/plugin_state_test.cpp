// SPDX-License-Identifier: MIT
#include "quillantra/store/plugin_state.h"

#include <gtest/gtest.h>

#include "support/plugin_folder_fixture.h"

namespace quillantra {
namespace {

using Installed = PluginState::Installed;
using Available = PluginState::Available;

TEST(PluginIdentifier, EqualityIsCanonicalEquivalenceAndCaseSensitive) {
  const PluginIdentifier precomposed("caf\u00E9");
  const PluginIdentifier decomposed("cafe\u0301");
  EXPECT_EQ(precomposed, decomposed);
  // `PluginStore` keys an unordered map by identifier, so equal identifiers must hash alike or a
  // lookup in the other spelling could miss.
  EXPECT_EQ(std::hash<PluginIdentifier>{}(precomposed), std::hash<PluginIdentifier>{}(decomposed));
  EXPECT_NE(PluginIdentifier("Plugin"), PluginIdentifier("plugin"));
  EXPECT_EQ(PluginIdentifier(""), PluginIdentifier(""));
}

TEST(PluginType, OnlyUserInstalledPluginsAreDeletable) {
  EXPECT_FALSE(isDeletable(PluginType::builtIn));
  EXPECT_TRUE(isDeletable(PluginType::userInstalled));
}

class PluginStateTest : public ::testing::Test {
 protected:
  // Must stay above `current_`: members are initialised in declaration order, and `current_` reads
  // this one.
  const Plugin plugin_ = testsupport::loadPlugin("com.example.state");
  const Checksum current_ = plugin_.checksum();
  // Plays a checksum recorded before the plugin's files changed; the equality test needs it to
  // differ from `current_`.
  const Checksum stale_ = Checksum(std::string(64, '0'));
};

TEST_F(PluginStateTest, EnabledAlwaysRecordsTheCurrentChecksumAndLeavesTheReceiver) {
  // Not enabled, enabled with an outdated checksum, and already up to date: all three must end
  // with `current_`.
  const PluginState::State starts[] = {Available{}, Installed{stale_}, Installed{current_}};
  for (const auto& start : starts) {
    const PluginState state(plugin_, PluginType::userInstalled, start);
    const PluginState enabled = state.enabled();
    EXPECT_EQ(enabled.state(), PluginState::State(Installed{current_}));
    EXPECT_EQ(enabled.plugin(), plugin_);
    EXPECT_EQ(enabled.type(), PluginType::userInstalled);
    EXPECT_EQ(state.state(), start) << "the receiver must not change";
  }
}

TEST_F(PluginStateTest, DisabledAlwaysGivesAvailable) {
  const PluginState::State starts[] = {Available{}, Installed{stale_}, Installed{current_}};
  for (const auto& start : starts) {
    const PluginState state(plugin_, PluginType::builtIn, start);
    // Comparing whole entries also checks that the plugin and type are kept and that no checksum
    // is left behind.
    EXPECT_EQ(state.disabled(), PluginState(plugin_, PluginType::builtIn, Available{}));
    EXPECT_EQ(state.state(), start);
  }
}

TEST_F(PluginStateTest, IsDeletableFollowsTheTypeInEveryState) {
  for (const auto& state :
       {PluginState::State(Available{}), PluginState::State(Installed{stale_})}) {
    EXPECT_FALSE(PluginState(plugin_, PluginType::builtIn, state).isDeletable());
    EXPECT_TRUE(PluginState(plugin_, PluginType::userInstalled, state).isDeletable());
  }
}

TEST_F(PluginStateTest, EqualityComparesPluginTypeAndRecordedChecksum) {
  // Each unequal entry below differs from this one in a single part: the type, the recorded
  // checksum or the kind of state.
  const PluginState base(plugin_, PluginType::builtIn, Installed{current_});
  EXPECT_EQ(base, PluginState(plugin_, PluginType::builtIn, Installed{current_}));
  EXPECT_NE(base, PluginState(plugin_, PluginType::userInstalled, Installed{current_}));
  EXPECT_NE(base, PluginState(plugin_, PluginType::builtIn, Installed{stale_}));
  EXPECT_NE(base, PluginState(plugin_, PluginType::builtIn, Available{}));
  EXPECT_EQ(base.id(), PluginIdentifier("com.example.state"));

  // `setState` changes the entry in place while `disabled` returns a changed copy; both must give
  // equal entries.
  PluginState assigned = base;
  assigned.setState(Available{});
  EXPECT_EQ(assigned, base.disabled());
}

}  // namespace
}  // namespace quillantra
