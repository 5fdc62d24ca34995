#pragma once

#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"

namespace quillantra {

// The user's requests from the management screen.
class QUILLANTRA_EXPORT PluginConfigurationEventHandler {
 public:
  virtual ~PluginConfigurationEventHandler() = default;
  virtual void enablePlugin(const PluginIdentifier& identifier) = 0;
  virtual void disablePlugin(const PluginIdentifier& identifier) = 0;
  virtual void installPlugin(const PluginIdentifier& identifier) = 0;
  virtual void uninstallPlugin(const PluginIdentifier& identifier) = 0;
};

}  // namespace quillantra
