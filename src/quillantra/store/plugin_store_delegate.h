// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/export.h"

namespace quillantra {

class PluginStore;

// Told by the store after every enable or disable request, once the states have changed.
class QUILLANTRA_EXPORT PluginStoreDelegate {
 public:
  virtual ~PluginStoreDelegate() = default;
  // The states of `store` have changed.
  virtual void pluginStoreDidChange(PluginStore& store) = 0;
};

}  // namespace quillantra
