// SPDX-License-Identifier: MIT
#include "catalogue_listing.h"

#include <expected>
#include <variant>

#include "quillantra/presentation/localized_strings.h"
#include "terminal_text.h"
#include "quillantra/presentation/sortable.h"

namespace quillantra::tool {

namespace {

// A field as it may stand in a line: control characters (a title holding a line feed, say)
// become spaces, so that each plugin keeps to its one line; what else a terminal would obey is
// escaped.
std::string oneLine(std::string text) {
  for (char& c : text) {
    // The cast matters where char is signed: the bytes of a character beyond ASCII are then
    // negative, would pass the test below 0x20, and "é" would turn into two spaces.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return terminalLine(text);
}

// Takes any item type with a string() method. Two items "a" and "b" give "a, b"; an empty list
// gives "-", so its column is not left blank between the separators.
template <class Item>
std::string joined(const std::vector<Item>& items) {
  if (items.empty()) return "-";
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ", ";
    text += item.string();
  }
  return text;
}

// Appends to `text` instead of returning, because what is already there decides the spacing: every
// line ends in a line feed, so the extra one written before a later group leaves an empty line
// between groups, while the first group starts at the very top.
void appendGroup(std::string& text, std::string_view key, std::string_view comment,
                 const std::vector<PluginViewModel>& group, const LinesBelow& linesBelow) {
  if (!text.empty()) text += '\n';
  text += localizedString(key, comment);
  text += '\n';
  for (const auto& plugin : group) {
    text += "  " + oneLine(plugin.label()) + " | " + oneLine(plugin.version()) + " | " +
            oneLine(plugin.releaseDate()) + " | " + oneLine(joined(plugin.inputs())) + " | " +
            oneLine(joined(plugin.outputs())) + " | " + oneLine(plugin.id().rawValue()) + '\n';
    // A plugin without an entry simply gets no further lines.
    if (const auto below = linesBelow.find(plugin.id()); below != linesBelow.end()) {
      for (const auto& line : below->second) text += "    " + oneLine(line) + '\n';
    }
  }
}

// Texts go in as they are, without oneLine, since writing JSON escapes control characters itself.
// An ordered_json keeps keys in the order of assignment, so moving a line here reorders the
// output.
nlohmann::ordered_json itemJson(const PluginViewModel& plugin) {
  nlohmann::ordered_json item = nlohmann::ordered_json::object();
  item["id"] = plugin.id().rawValue();
  item["label"] = plugin.label();
  item["title"] = plugin.title();
  item["authors"] = plugin.authors();
  item["description"] = plugin.description();
  item["version"] = plugin.version();
  item["releaseDate"] = plugin.releaseDate();
  item["isDeletable"] = plugin.isDeletable();
  item["enablement"] = rawValue(plugin.enablement());
  // Created as an array up front, so a plugin without inputs yields [] and not null.
  nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
  for (const auto& input : plugin.inputs()) inputs.push_back(input.string());
  item["inputs"] = std::move(inputs);
  nlohmann::ordered_json outputs = nlohmann::ordered_json::array();
  for (const auto& output : plugin.outputs()) outputs.push_back(output.string());
  item["outputs"] = std::move(outputs);
  return item;
}

nlohmann::ordered_json groupJson(const std::vector<PluginViewModel>& group) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& plugin : group) items.push_back(itemJson(plugin));
  return items;
}

}  // namespace

PluginOverviewViewModel overviewOf(const PluginStore& store) {
  return PluginOverviewViewModel::of(store);
}

std::string catalogueText(const PluginOverviewViewModel& overview, const LinesBelow& linesBelow) {
  std::string text;
  // Called without a test for emptiness, so this title appears even over no plugins.
  appendGroup(text, "Enabled Plugins", "Group title of enabled items in the list of plugins",
              overview.enabled(), linesBelow);
  if (!overview.broken().empty()) {
    appendGroup(text, "Plugins with Warnings",
                "Group title of enabled items in the list of plugins with warnings",
                overview.broken(), linesBelow);
  }
  if (!overview.disabled().empty()) {
    appendGroup(text, "Disabled Plugins", "Group title of disabled items in the list of plugins",
                overview.disabled(), linesBelow);
  }
  return text;
}

nlohmann::ordered_json catalogueJson(const PluginOverviewViewModel& overview) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  // Unlike the text form, the JSON has its three keys even when a group is empty; the value is
  // then [].
  json["enabled"] = groupJson(overview.enabled());
  json["broken"] = groupJson(overview.broken());
  json["disabled"] = groupJson(overview.disabled());
  return json;
}

}  // namespace quillantra::tool
