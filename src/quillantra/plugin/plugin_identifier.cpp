// SPDX-License-Identifier: MIT
#include "quillantra/plugin/plugin_identifier.h"

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

// Gives plugin identifiers their quoted debug form, their equality and their hash. Equality and
// hash both go through the text helpers and not the raw bytes, and must be changed together:
// identifiers that compare equal have to hash alike for unordered containers to find them.
std::string PluginIdentifier::debugDescription() const {
  std::string quoted;
  quoted.reserve(rawValue_.size() + 2);
  for (char c : rawValue_) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default: quoted += c;
    }
  }
  return "PluginIdentifier(rawValue: \"" + quoted + "\")";
}

bool PluginIdentifier::operator==(const PluginIdentifier& other) const {
  return textEquals(rawValue_, other.rawValue_);
}

}  // namespace quillantra

std::size_t std::hash<quillantra::PluginIdentifier>::operator()(
    const quillantra::PluginIdentifier& id) const noexcept {
  return quillantra::textHash(id.rawValue());
}
