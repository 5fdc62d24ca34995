// SPDX-License-Identifier: MIT
#include "quillantra/store/plugin_store.h"

#include <cstdio>
#include <string>

namespace quillantra {

namespace {

// One line, written with one call so that it is not interleaved with other output.
void writeDiagnosticLine(std::string_view request, const PluginIdentifier& identifier) {
  std::string line(request);
  line += ' ';
  line += identifier.debugDescription();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::shared_ptr<PluginStore> PluginStore::make(
    const std::vector<AvailablePlugin>& availablePlugins,
    const std::vector<InstalledPlugin>& installedPlugins) {
  std::shared_ptr<PluginStore> store(new PluginStore());
  auto& state = store->state_;
  state.reserve(availablePlugins.size());
  for (const auto& available : availablePlugins) {
    PluginState entry(available.plugin(), available.type(), PluginState::Available{});
    // The later plugin replaces the earlier one, key spelling included.
    PluginIdentifier id = entry.id();
    state.erase(id);
    state.emplace(std::move(id), std::move(entry));
  }
  for (const auto& installed : installedPlugins) {
    const auto found = state.find(installed.id());
    if (found != state.end()) found->second.setState(PluginState::Installed{installed.checksum()});
  }
  return store;
}

std::vector<PluginState> PluginStore::all() const {
  std::vector<PluginState> states;
  states.reserve(state_.size());
  for (const auto& [id, entry] : state_) states.push_back(entry);
  return states;
}

void PluginStore::enablePlugin(const PluginIdentifier& identifier) {
  if (const auto found = state_.find(identifier); found != state_.end()) {
    found->second = found->second.enabled();
  }
  notifyDelegate();
}

void PluginStore::disablePlugin(const PluginIdentifier& identifier) {
  if (const auto found = state_.find(identifier); found != state_.end()) {
    found->second = found->second.disabled();
  }
  notifyDelegate();
}

void PluginStore::installPlugin(const PluginIdentifier& identifier) {
  writeDiagnosticLine("install", identifier);
}

void PluginStore::uninstallPlugin(const PluginIdentifier& identifier) {
  writeDiagnosticLine("uninstall", identifier);
}

void PluginStore::notifyDelegate() {
  // The store stays alive through the call even if the delegate lets go of its last owner.
  const auto self = weak_from_this().lock();
  if (const auto delegate = delegate_.lock()) delegate->pluginStoreDidChange(*this);
}

}  // namespace quillantra
