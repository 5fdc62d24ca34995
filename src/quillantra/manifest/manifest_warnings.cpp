// SPDX-License-Identifier: MIT
#include "quillantra/manifest/manifest_warnings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {
namespace {

constexpr std::string_view kTopKeys[] = {"name",       "title",       "description", "version",
                                         "releaseDate", "appVersion", "authors",     "input",
                                         "output",     "dependencies"};
constexpr std::string_view kAuthorKeys[] = {"name"};
constexpr std::string_view kInputKeys[] = {"notes", "text"};
constexpr std::string_view kOutputKeys[] = {"newFile", "changeFile", "onCompletion", "insertText"};

// A suggestion only when it is close enough to be the key that was meant.
constexpr std::size_t kMaxSuggestionDistance = 2;
// The author chose the key, at any length: a warning quotes at most this much of it, as a
// run's warnings quote a property name the script chose.
constexpr std::size_t kQuotedKeyBytes = 64;

std::size_t keyDistance(std::string_view a, std::string_view b);

void checkKeys(const nlohmann::ordered_json& object, std::span<const std::string_view> known,
               const std::string& prefix, std::vector<ManifestWarning>& warnings) {
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    std::string_view nearest;
    std::size_t best = kMaxSuggestionDistance + 1;
    for (std::string_view candidate : known) {
      const std::size_t distance = keyDistance(key, candidate);
      if (distance < best) best = distance, nearest = candidate;
    }
    std::string message = "is not a known key";
    if (!nearest.empty()) message += "; did you mean " + std::string(nearest) + "?";
    warnings.push_back({prefix + cutToBytes(key, kQuotedKeyBytes), std::move(message)});
  }
}

// The edit distance of two keys: insertions, deletions, substitutions and swaps of two
// neighbouring bytes each count one.
std::size_t keyDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment over three rows.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::vector<ManifestWarning> manifestWarnings(std::string_view bytes) {
  std::vector<ManifestWarning> warnings;
  const nlohmann::ordered_json root = nlohmann::ordered_json::parse(bytes, nullptr, false);
  if (!root.is_object()) return warnings;
  checkKeys(root, kTopKeys, "", warnings);
  if (const auto name = root.find("name"); name != root.end() && *name == "") {
    warnings.push_back({"name", "is empty; a plugin is known by its name"});
  }
  if (const auto authors = root.find("authors"); authors != root.end() && authors->is_array()) {
    for (std::size_t i = 0; i < authors->size(); ++i) {
      checkKeys((*authors)[i], kAuthorKeys, "authors[" + std::to_string(i) + "].", warnings);
    }
  }
  if (const auto input = root.find("input"); input != root.end()) {
    checkKeys(*input, kInputKeys, "input.", warnings);
  }
  if (const auto output = root.find("output"); output != root.end()) {
    checkKeys(*output, kOutputKeys, "output.", warnings);
  }
  return warnings;
}

}  // namespace quillantra
