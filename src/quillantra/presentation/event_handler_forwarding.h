// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "quillantra/export.h"
#include "quillantra/store/plugin_configuration_event_handler.h"

namespace quillantra {

// Passes every request on to its base handler, held strongly, and does nothing without one.
// A view talks only to the forwarder, so the host may set, replace or clear its handler at any
// time and the next request reaches whatever the base is then.
class QUILLANTRA_EXPORT EventHandlerForwarding final : public PluginConfigurationEventHandler {
 public:
  // The handler requests are passed on to; null for none.
  [[nodiscard]] const std::shared_ptr<PluginConfigurationEventHandler>& base() const {
    return base_;
  }
  // Sets the handler requests are passed on to; null for none.
  void setBase(std::shared_ptr<PluginConfigurationEventHandler> base) { base_ = std::move(base); }

  void enablePlugin(const PluginIdentifier& identifier) override;
  void disablePlugin(const PluginIdentifier& identifier) override;
  void installPlugin(const PluginIdentifier& identifier) override;
  void uninstallPlugin(const PluginIdentifier& identifier) override;

 private:
  std::shared_ptr<PluginConfigurationEventHandler> base_;
};

}  // namespace quillantra
