// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/store/available_plugin.h"
#include "quillantra/store/installed_plugin.h"
#include "quillantra/store/plugin_configuration_event_handler.h"
#include "quillantra/store/plugin_state.h"
#include "quillantra/store/plugin_store_delegate.h"

namespace quillantra {

namespace detail {

template <class T>
struct IsExpectedBool : std::false_type {};
template <class E>
struct IsExpectedBool<std::expected<bool, E>> : std::true_type {
  using Error = E;
};

}  // namespace detail

// A predicate over two states that may fail: true when the first belongs before the second.
template <class P>
concept FallibleStateOrder =
    std::invocable<const P&, const PluginState&, const PluginState&> && detail::IsExpectedBool<
        std::invoke_result_t<const P&, const PluginState&, const PluginState&>>::value;

// The catalogue at run time: one state per loaded plugin. The set of plugins is fixed at
// construction; only enable and disable requests change states, and each tells the delegate
// afterwards. Reads no files and writes nothing lasting. For use from one thread at a time.
class QUILLANTRA_EXPORT PluginStore final : public PluginConfigurationEventHandler,
                                            public std::enable_shared_from_this<PluginStore> {
 public:
  // Every available plugin, the last of several with one identifier winning with its type,
  // starts available; each record then marks its plugin installed with the recorded checksum
  // (the last of several records for one identifier wins). Records of plugins that are not
  // available are dropped.
  [[nodiscard]] static std::shared_ptr<PluginStore> make(
      const std::vector<AvailablePlugin>& availablePlugins,
      const std::vector<InstalledPlugin>& installedPlugins);

  PluginStore(const PluginStore&) = delete;
  PluginStore& operator=(const PluginStore&) = delete;

  // Held weakly: once the delegate is gone the store tells nobody.
  [[nodiscard]] std::weak_ptr<PluginStoreDelegate> delegate() const { return delegate_; }
  // Sets the object told after every change; held weakly.
  void setDelegate(std::weak_ptr<PluginStoreDelegate> delegate) { delegate_ = std::move(delegate); }

  // Every state once, in no particular order (it may differ between runs).
  [[nodiscard]] std::vector<PluginState> all() const;

  // Every state, sorted stably by the predicate: states it leaves unordered keep the order
  // of all(). The first error of the predicate ends the sort and is the result.
  template <FallibleStateOrder P>
  [[nodiscard]] auto sorted(const P& by) const
      -> std::expected<std::vector<PluginState>,
                       typename detail::IsExpectedBool<std::invoke_result_t<
                           const P&, const PluginState&, const PluginState&>>::Error>;

  // Records the plugin's current checksum (a plugin that needs re-enabling accepts its files
  // as they are now), then tells the delegate, also when the identifier is unknown.
  void enablePlugin(const PluginIdentifier& identifier) override;
  // Makes the plugin available, dropping its record, then tells the delegate, also when the
  // identifier is unknown.
  void disablePlugin(const PluginIdentifier& identifier) override;
  // The store installs and removes no plugin folders: each writes one diagnostic line to
  // standard output, "install PluginIdentifier(rawValue: "...")" (or "uninstall ..."), and
  // changes nothing.
  void installPlugin(const PluginIdentifier& identifier) override;
  // Like installPlugin: one diagnostic line, "uninstall ...", and no change.
  void uninstallPlugin(const PluginIdentifier& identifier) override;

 private:
  PluginStore() = default;
  void notifyDelegate();

  // A stable merge sort that stops at the predicate's first error.
  template <class P, class E>
  static std::expected<void, E> mergeSort(std::vector<PluginState>& states, const P& by);

  std::weak_ptr<PluginStoreDelegate> delegate_;
  std::unordered_map<PluginIdentifier, PluginState> state_;
};

template <FallibleStateOrder P>
auto PluginStore::sorted(const P& by) const
    -> std::expected<std::vector<PluginState>,
                     typename detail::IsExpectedBool<std::invoke_result_t<
                         const P&, const PluginState&, const PluginState&>>::Error> {
  using E = typename detail::IsExpectedBool<
      std::invoke_result_t<const P&, const PluginState&, const PluginState&>>::Error;
  std::vector<PluginState> states = all();
  auto sortedOrError = mergeSort<P, E>(states, by);
  if (!sortedOrError) return std::unexpected(std::move(sortedOrError).error());
  return states;
}

template <class P, class E>
std::expected<void, E> PluginStore::mergeSort(std::vector<PluginState>& states, const P& by) {
  // Bottom-up over indices, so that no state is copied until the order is known; a failing
  // predicate therefore leaves nothing half moved.
  const std::size_t count = states.size();
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::vector<std::size_t> merged(count);
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      const std::size_t middle = std::min(low + width, count);
      const std::size_t high = std::min(low + 2 * width, count);
      std::size_t left = low, right = middle, out = low;
      while (left < middle && right < high) {
        // Take from the right run only when it is strictly before: equal states keep order.
        auto before = std::invoke(by, states[order[right]], states[order[left]]);
        if (!before) return std::unexpected(std::move(before).error());
        merged[out++] = *before ? order[right++] : order[left++];
      }
      while (left < middle) merged[out++] = order[left++];
      while (right < high) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
  std::vector<PluginState> result;
  result.reserve(count);
  for (std::size_t index : order) result.push_back(std::move(states[index]));
  states = std::move(result);
  return {};
}

}  // namespace quillantra
