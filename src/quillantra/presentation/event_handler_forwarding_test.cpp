// SPDX-License-Identifier: MIT
#include "quillantra/presentation/event_handler_forwarding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillantra {
namespace {

// Checks that a forwarder hands each request to the base it holds at that moment, and that a
// handler survives its own call even when it clears the base. The mocks are strict, so a request
// without a matching expectation fails the test.
class MockHandler : public PluginConfigurationEventHandler {
 public:
  MOCK_METHOD(void, enablePlugin, (const PluginIdentifier&), (override));
  MOCK_METHOD(void, disablePlugin, (const PluginIdentifier&), (override));
  MOCK_METHOD(void, installPlugin, (const PluginIdentifier&), (override));
  MOCK_METHOD(void, uninstallPlugin, (const PluginIdentifier&), (override));
};

TEST(EventHandlerForwarding, PassesEachRequestToTheCurrentBaseOnly) {
  EventHandlerForwarding forwarder;
  const PluginIdentifier id("p");
  forwarder.enablePlugin(id);  // no base: nothing happens

  auto first = std::make_shared<testing::StrictMock<MockHandler>>();
  auto second = std::make_shared<testing::StrictMock<MockHandler>>();
  forwarder.setBase(first);
  EXPECT_CALL(*first, enablePlugin(id));
  EXPECT_CALL(*first, disablePlugin(id));
  EXPECT_CALL(*first, installPlugin(id));
  EXPECT_CALL(*first, uninstallPlugin(id));
  forwarder.enablePlugin(id);
  forwarder.disablePlugin(id);
  forwarder.installPlugin(id);
  forwarder.uninstallPlugin(id);

  forwarder.setBase(second);
  // The first handler is still alive through the local pointer, and its one expected disablePlugin
  // call is used up, so a request that still reached it would fail.
  EXPECT_CALL(*second, disablePlugin(id));
  forwarder.disablePlugin(id);

  forwarder.setBase(nullptr);
  forwarder.uninstallPlugin(id);
  EXPECT_EQ(forwarder.base(), nullptr);
}

TEST(EventHandlerForwarding, AHandlerThatClearsTheBaseWhileRunningStaysAlive) {
  EventHandlerForwarding forwarder;
  auto handler = std::make_shared<testing::StrictMock<MockHandler>>();
  // Observes the handler without owning it.
  std::weak_ptr<MockHandler> watch = handler;
  EXPECT_CALL(*handler, enablePlugin(testing::_)).WillOnce([&](const PluginIdentifier&) {
    forwarder.setBase(nullptr);
    EXPECT_FALSE(watch.expired());
  });
  // Moved, not copied: the forwarder must be the only owner, or a reference left here would keep
  // the handler alive and the test would prove nothing.
  forwarder.setBase(std::move(handler));
  forwarder.enablePlugin(PluginIdentifier("p"));
  // The last owner was the copy inside enablePlugin, so the handler is gone once that call has
  // returned.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace quillantra
