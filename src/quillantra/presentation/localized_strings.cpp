// SPDX-License-Identifier: MIT
#include "quillantra/presentation/localized_strings.h"

#include <mutex>

namespace quillantra {

namespace {

// Holds the process's one table of translations and answers lookups from it, falling back to the
// key. Installing and reading share a single slot guarded by its mutex; a lookup copies the shared
// pointer out, so its table stays alive even when another thread replaces it meanwhile. Formatting
// is separate and touches no shared state.
struct InstalledStrings {
  std::mutex mutex;
  std::shared_ptr<const LocalizedStrings> strings;
};

InstalledStrings& installed() {
  // Never destroyed, so that lookups stay safe while the process exits.
  static auto* const instance = new InstalledStrings;
  return *instance;
}

std::shared_ptr<const LocalizedStrings> currentStrings() {
  auto& slot = installed();
  std::lock_guard lock(slot.mutex);
  return slot.strings;
}

}  // namespace

void installLocalizedStrings(std::shared_ptr<const LocalizedStrings> strings) {
  auto& slot = installed();
  std::lock_guard lock(slot.mutex);
  slot.strings = std::move(strings);
}

std::string localizedString(std::string_view key, std::string_view comment) {
  // The table is called outside the lock, so a slow table never blocks installing another.
  if (const auto strings = currentStrings()) {
    // Only a missing value falls through to the key; an entry with an empty text counts as found.
    if (auto text = strings->lookUp(key, comment)) return std::move(*text);
  }
  return std::string(key);
}

std::string formatWithObject(std::string_view format, std::string_view argument) {
  static constexpr std::string_view object = "%@";
  static constexpr std::string_view positional = "%1$@";
  std::string result;
  result.reserve(format.size() + argument.size());
  // One pass from left to right over the format alone, so placeholders inside the argument are
  // never expanded.
  for (std::size_t i = 0; i < format.size();) {
    const std::string_view rest = format.substr(i);
    if (rest.starts_with(object)) {
      result += argument;
      i += object.size();
    } else if (rest.starts_with(positional)) {
      result += argument;
      i += positional.size();
    } else if (rest.starts_with("%%")) {
      result += '%';
      i += 2;
    } else {
      result += format[i];
      ++i;
    }
  }
  return result;
}

}  // namespace quillantra
