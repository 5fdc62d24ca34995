// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"

namespace quillantra {

// The user's requests from the management screen.
class QUILLANTRA_EXPORT PluginConfigurationEventHandler {
 public:
  virtual ~PluginConfigurationEventHandler() = default;
  // The user asked to enable (or re-enable) the plugin `identifier`.
  virtual void enablePlugin(const PluginIdentifier& identifier) = 0;
  // The user asked to disable the plugin `identifier`.
  virtual void disablePlugin(const PluginIdentifier& identifier) = 0;
  // The user asked to install the plugin `identifier`.
  virtual void installPlugin(const PluginIdentifier& identifier) = 0;
  // The user asked to uninstall the plugin `identifier`.
  virtual void uninstallPlugin(const PluginIdentifier& identifier) = 0;
};

}  // namespace quillantra
