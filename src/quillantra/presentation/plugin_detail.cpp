// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_detail.h"

#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

namespace {

// Turns a plugin's view model into the complete state of its detail view, as plain values a
// toolkit can apply. Button states, banner and greyed-out labels follow from the enablement, apart
// from the uninstall button, which follows from whether the plugin is deletable. Before a plugin
// is shown, the struct's defaults serve, with only the enable title and warning filled in. Texts
// are looked up while the value is built, so a table installed later shows only in a newly built
// one.
template <class Range, class Text>
std::string joined(const Range& values, std::string_view separator, Text text) {
  std::string result;
  // A flag rather than a test for an empty result, so that an empty first text still gets its
  // separator: "" and "a" give ",a" with a comma.
  bool first = true;
  for (const auto& value : values) {
    if (!first) result += separator;
    result += text(value);
    first = false;
  }
  return result;
}

// Enabled or not first, then hidden exactly when not enabled.
ButtonState shownWhen(bool enabled) { return ButtonState{enabled, !enabled}; }

std::string enableTitle(PluginViewModel::Enablement enablement) {
  if (enablement == PluginViewModel::Enablement::needsReenabling) {
    return localizedString("Re-Enable",
                           "Quillantra.plugin.enableButton title when re-enabling needed");
  }
  return localizedString("Enable", "Quillantra.plugin.enableButton regular title");
}

}  // namespace

PluginWarningText PluginWarningText::localized() {
  return PluginWarningText{
      localizedString("Plugin Integrity Warning: ", "Plugin integrity warning title"),
      localizedString("The plugin appears to have changed on disk. Please verify nothing is "
                      "wrong with it. If you want to continue using the plugin, you need to "
                      "re-enable it.",
                      "Plugin integrity warning body/description")};
}

PluginDetail PluginDetail::loaded() {
  PluginDetail detail;
  detail.enableButtonTitle =
      localizedString("Enable", "Quillantra.plugin.enableButton regular title");
  detail.warning = PluginWarningText::localized();
  return detail;
}

PluginDetail PluginDetail::of(const PluginViewModel& plugin) {
  using Enablement = PluginViewModel::Enablement;
  const Enablement enablement = plugin.enablement();

  PluginDetail detail;
  detail.pluginIdentifier = plugin.id();
  detail.title = plugin.title();
  detail.description = plugin.description();
  detail.authors = localizedString(
      "by", "Quillantra.plugin.byline - prefix to the list of authors to indicate ownership");
  // The space is added here, so the translated prefix needs none at its end. Without authors the
  // byline is just the prefix and this space.
  detail.authors += ' ';
  detail.authors += joined(plugin.authors(), ", ", [](const std::string& a) { return a; });
  detail.version = "v" + plugin.version();
  detail.releaseDate = "(" + plugin.releaseDate() + ")";

  detail.informationEnabled = enablement == Enablement::enabled;
  detail.tokenFieldsEnabled = true;
  detail.warningShown = enablement == Enablement::needsReenabling;
  // A plugin that needs re-enabling passes both this test and the one for the disable button, so
  // both buttons show; an enabled one shows only Disable, a disabled one only Enable.
  detail.enableButton = shownWhen(enablement != Enablement::enabled);
  detail.enableButtonTitle = enableTitle(enablement);
  detail.disableButton = shownWhen(enablement != Enablement::disabled);
  detail.uninstallButton = shownWhen(plugin.isDeletable());
  detail.installButton = ButtonState{false, true};

  for (const auto& input : plugin.inputs()) detail.inputTokens.push_back(input.string());
  for (const auto& output : plugin.outputs()) detail.outputTokens.push_back(output.string());
  const auto same = [](const std::string& text) { return text; };
  // Built from the token lists, which therefore have to be filled first. Commas inside a text are
  // not escaped, so the joined string cannot be split back reliably.
  detail.inputs = joined(detail.inputTokens, ",", same);
  detail.outputs = joined(detail.outputTokens, ",", same);
  detail.warning = PluginWarningText::localized();
  return detail;
}

}  // namespace quillantra
