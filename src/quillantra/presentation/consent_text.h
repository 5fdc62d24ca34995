// SPDX-License-Identifier: MIT
#pragma once

// What a plugin is granted when it is enabled, in the screen's own texts for inputs and
// outputs under headings of their own, and for a re-enable what changed since: the texts that
// a host shows before it enables a plugin (the windows in a question, the tool as lines).

#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/presentation/file_change.h"
#include "quillantra/presentation/plugin_view_model.h"

namespace quillantra {

// What enabling one plugin grants, as the host asks before it enables.
struct QUILLANTRA_EXPORT ConsentText {
  // One heading and the lines below it.
  struct Section {
    std::string heading;             // "Reads", "May Change", "Changed files"
    std::vector<std::string> lines;  // one per input, output or file
    bool operator==(const Section&) const = default;
  };

  // "Enable “Title”?" or, when it needs re-enabling, "Re-enable “Title”?".
  std::string question;
  // "Reads" and "May Change" always ("Nothing" when the list is empty), then "Changed files"
  // when a re-enable lists changes.
  std::vector<Section> sections;
  // The enable button's title: "Enable" or "Re-Enable", as on the detail view.
  std::string confirmTitle;

  // The sections as lines: each heading followed by a colon, then its lines indented by two
  // spaces.
  [[nodiscard]] std::vector<std::string> lines() const;

  bool operator==(const ConsentText&) const = default;
};

// The consent text for enabling the plugin; `changes` are listed only when it needs
// re-enabling.
[[nodiscard]] QUILLANTRA_EXPORT ConsentText consentText(const PluginViewModel& plugin,
                                                        const std::vector<FileChange>& changes);

}  // namespace quillantra
