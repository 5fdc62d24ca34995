// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_filter.h"

#include <string>
#include <vector>

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

namespace {

// The query's words in the form they are searched for.
std::vector<std::string> words(std::string_view query) {
  std::vector<std::string> result;
  // The haystack in matchesWords goes through the same folding, NFC and then lower case. Both
  // sides must change together, because find compares bytes.
  const std::string folded = lowercased(nfc(query));
  std::size_t start = 0;
  while (start < folded.size()) {
    // Only these six ASCII characters separate words; a no-break space stays inside its word.
    const std::size_t end = folded.find_first_of(" \t\n\r\f\v", start);
    const std::size_t stop = end == std::string::npos ? folded.size() : end;
    // Leading, trailing and repeated separators give empty pieces, which are dropped: " a  b"
    // yields "a" and "b".
    if (stop > start) result.push_back(folded.substr(start, stop - start));
    start = stop + 1;
  }
  return result;
}

bool matchesWords(const PluginViewModel& plugin, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  std::string haystack = plugin.title();
  // The newline stops a word from matching across two fields. No word can contain one, since
  // words() splits there: title "ab" with author "cd" does not match "bc".
  for (const auto& author : plugin.authors()) (haystack += '\n') += author;
  (haystack += '\n') += plugin.description();
  haystack = lowercased(nfc(haystack));
  for (const auto& word : words) {
    if (haystack.find(word) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

bool matchesFilter(const PluginViewModel& plugin, std::string_view query) {
  return matchesWords(plugin, words(query));
}

PluginOverviewViewModel filtered(const PluginOverviewViewModel& overview, std::string_view query) {
  // Splits the query once for the whole overview, where matchesFilter would split it again for
  // each plugin.
  const auto queryWords = words(query);
  if (queryWords.empty()) return overview;
  std::vector<PluginViewModel> kept;
  for (const auto* group : {&overview.enabled(), &overview.broken(), &overview.disabled()}) {
    for (const auto& model : *group) {
      if (matchesWords(model, queryWords)) kept.push_back(model);
    }
  }
  // No order: the partition keeps each group's order as it already is.
  return PluginOverviewViewModel(std::move(kept), {});
}

}  // namespace quillantra
