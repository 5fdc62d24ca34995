// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/plugin_view_model.h"

namespace quillantra {

// Whether a button may be pressed and whether it is shown.
struct QUILLANTRA_EXPORT ButtonState {
  // Whether the button may be pressed.
  bool enabled = false;
  // Whether the button is hidden.
  bool hidden = true;

  bool operator==(const ButtonState&) const = default;
};

// The integrity warning as two runs: the title in bold, the body in the regular weight, both
// at the small size. The title ends in a colon and a space; the body follows it directly.
struct QUILLANTRA_EXPORT PluginWarningText {
  // The bold title, ending in ": ".
  std::string title;
  // The body, in the regular weight.
  std::string body;

  // Looked up in the installed localised strings on every call.
  [[nodiscard]] static PluginWarningText localized();

  bool operator==(const PluginWarningText&) const = default;
};

// Every text and control state of the plugin detail view. A toolkit applies it as it stands;
// deciding anything is this type's business.
struct QUILLANTRA_EXPORT PluginDetail {
  // The target of the four button actions; none before a plugin was shown.
  std::optional<PluginIdentifier> pluginIdentifier;

  std::string title;    // the plain title, never the label with its warning marker
  std::string authors;  // the byline, one space, the authors joined by ", "
  // The plugin's description.
  std::string description;
  std::string version;      // "v" directly followed by the version
  std::string releaseDate;  // the release date in parentheses
  std::string inputs;       // the inputs' display texts joined by "," (no space)
  std::string outputs;      // likewise the outputs'
  // The same display texts one by one: a file name holding a comma is still one token.
  std::vector<std::string> inputTokens;
  // The outputs' display texts one by one.
  std::vector<std::string> outputTokens;

  // The title, authors, description, version and release date labels and the shortcut
  // recorder share this state.
  bool informationEnabled = false;
  // The token fields are enabled whatever the plugin's state.
  bool tokenFieldsEnabled = true;
  // Whether the integrity banner is shown.
  bool warningShown = false;

  // The Install button; never offered.
  ButtonState installButton;
  // The Uninstall button.
  ButtonState uninstallButton;
  // The Enable (or Re-Enable) button.
  ButtonState enableButton;
  // The Disable button.
  ButtonState disableButton;
  std::string enableButtonTitle;  // "Enable", or "Re-Enable" when re-enabling is needed

  // The texts of the integrity banner.
  PluginWarningText warning;

  // The view once loaded and before any plugin is shown: no texts, everything informational
  // greyed out, all four buttons disabled and hidden, no banner.
  [[nodiscard]] static PluginDetail loaded();

  // The view showing the plugin, with the texts looked up in the installed localised strings.
  [[nodiscard]] static PluginDetail of(const PluginViewModel& plugin);

  bool operator==(const PluginDetail&) const = default;
};

}  // namespace quillantra
