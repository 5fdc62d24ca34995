// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// A plugin's identity: its manifest's name, unchanged. Identifiers are equal when their raw
// values are canonically equivalent; otherwise the comparison is exact and case-sensitive.
class QUILLANTRA_EXPORT PluginIdentifier {
 public:
  // The identifier of the plugin whose manifest name is `rawValue`.
  explicit PluginIdentifier(std::string rawValue) : rawValue_(std::move(rawValue)) {}

  // The manifest's name, unchanged.
  [[nodiscard]] const std::string& rawValue() const { return rawValue_; }
  // PluginIdentifier(rawValue: "...") as a debugger shows it; used in diagnostic lines.
  [[nodiscard]] std::string debugDescription() const;

  bool operator==(const PluginIdentifier& other) const;

 private:
  std::string rawValue_;
};

}  // namespace quillantra

template <>
struct std::hash<quillantra::PluginIdentifier> {
  std::size_t operator()(const quillantra::PluginIdentifier& id) const noexcept;
};
