// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_view_model.h"

#include <optional>

#include "quillantra/base/internal/compacted.h"
#include "quillantra/base/internal/overloaded.h"
#include "quillantra/presentation/localized_strings.h"
#include "quillantra/presentation/release_date_formatter.h"

namespace quillantra {

namespace {

// U+0020 SPACE, U+26A0 WARNING SIGN, U+FE0F VARIATION SELECTOR-16.
constexpr std::string_view warningMarker = " \u26A0\uFE0F";

}  // namespace

// The text is looked up here and not stored, so a view model that already exists shows new
// translations at the next call.
std::string PluginViewModel::Input::string() const {
  switch (kind_) {
    case selectedNotes:
      return localizedString("Selected Notes", "Input label for access to selected notes");
    case allNotes:
      return localizedString("All Notes", "Input label for access to all notes");
    case selectedText:
      return localizedString("Selected Text", "Input label for access to selected text");
    case currentNoteText:
      return localizedString("Content of Current Note",
                             "Input label for access to content of current note");
  }
  // Reached only if kind_ holds a value outside the enumerators, as each case returns.
  return {};
}

// The order of these four tests is the display order; neither the order of the enumerators nor
// that of the manifest plays a part. Notes {selected} with text {selected, all} give
// selectedNotes, currentNoteText, selectedText.
std::vector<PluginViewModel::Input> PluginViewModel::Input::fromManifest(
    const Manifest::Input& input) {
  using Selection = Manifest::Input::Selection;
  std::vector<Input> inputs;
  if (input.notes().contains(Selection::all)) inputs.emplace_back(allNotes);
  if (input.notes().contains(Selection::selected)) inputs.emplace_back(selectedNotes);
  if (input.text().contains(Selection::all)) inputs.emplace_back(currentNoteText);
  if (input.text().contains(Selection::selected)) inputs.emplace_back(selectedText);
  return inputs;
}

// Each alternative of Value needs a lambda here; adding one to the variant without a lambda stops
// the build.
std::string PluginViewModel::Output::string() const {
  return std::visit(Overloaded{
                        [](const ChangingFile& change) {
                          // The file name goes in after the lookup, so a translation can put the
                          // placeholder where its grammar needs it.
                          return formatWithObject(
                              localizedString("Modifying \u201C%@\u201D",
                                              "Output label for file modification with filename"),
                              change.filename);
                        },
                        [](const NewFile&) {
                          return localizedString("Creating New File", "Output label for new file");
                        },
                        [](const InsertText&) {
                          return localizedString("Inserting Text", "Output label to type text");
                        },
                    },
                    value_);
}

// Gives at most two entries, the file entry before the text entry, and an empty list when neither
// is declared.
std::vector<PluginViewModel::Output> PluginViewModel::Output::fromManifest(
    const Manifest::Output& output) {
  std::vector<Output> outputs;
  if (const auto& file = output.file()) {
    // The name is copied out of a Change; a declared file entry of another kind counts as a new
    // file and carries no name.
    if (const auto* change = std::get_if<Manifest::Output::Change>(&*file)) {
      outputs.push_back(changingFile(change->filename.string()));
    } else {
      outputs.push_back(newFile());
    }
  }
  if (output.text() == Manifest::Output::Text::insert) outputs.push_back(insertText());
  return outputs;
}

// Stores the parts as given, without checking them or deriving one from another. Tests and hosts
// can therefore build combinations that no manifest would give.
PluginViewModel::PluginViewModel(PluginIdentifier id, std::string title,
                                 std::vector<std::string> authors, std::string description,
                                 std::string version, std::string releaseDate, bool isDeletable,
                                 Enablement enablement, std::vector<Input> inputs,
                                 std::vector<Output> outputs)
    : id_(std::move(id)),
      title_(std::move(title)),
      authors_(std::move(authors)),
      description_(std::move(description)),
      version_(std::move(version)),
      releaseDate_(std::move(releaseDate)),
      isDeletable_(isDeletable),
      enablement_(enablement),
      inputs_(std::move(inputs)),
      outputs_(std::move(outputs)) {}

// The enablement is taken from the caller and not checked against the plugin. The release date
// becomes text here, so a later change of locale or time zone does not reach an existing view
// model, unlike the input and output texts, which are looked up on each call.
PluginViewModel PluginViewModel::from(const Plugin& plugin, PluginType type,
                                      Enablement enablement) {
  const Manifest& manifest = plugin.manifest();
  std::vector<std::string> authors;
  authors.reserve(manifest.authors().size());
  for (const auto& author : manifest.authors()) authors.push_back(author.name);
  // The namespace is spelled out because the plain name would find the member isDeletable(), which
  // takes no argument.
  return PluginViewModel(plugin.id(), manifest.title(), std::move(authors), manifest.description(),
                         manifest.appVersion().string(), formatReleaseDate(manifest.releaseDate()),
                         quillantra::isDeletable(type), enablement,
                         Input::fromManifest(manifest.input()),
                         Output::fromManifest(manifest.output()));
}

PluginViewModel PluginViewModel::from(const PluginState& pluginState) {
  return from(pluginState.plugin(), pluginState.type(), enablementOf(pluginState));
}

// Anything but an Installed record gives disabled. For an installed plugin the recorded checksum
// text is compared with the current one character by character, so a record that differs only in
// letter case, or is empty, gives needsReenabling.
PluginViewModel::Enablement PluginViewModel::enablementOf(const PluginState& pluginState) {
  const auto* installed = std::get_if<PluginState::Installed>(&pluginState.state());
  if (installed == nullptr) return Enablement::disabled;
  return installed->checksum.value() == pluginState.plugin().checksum().value()
             ? Enablement::enabled
             : Enablement::needsReenabling;
}

// Joins the parts that are present with one space. The marker begins with a space of its own, so
// "Word Count" is followed by two spaces and then the sign.
std::string PluginViewModel::label() const {
  // An empty title is still a present part: with the marker it gives a label that starts with two
  // spaces. The optional is constructed explicitly because a std::string is not made from a
  // string_view implicitly.
  const std::vector<std::optional<std::string>> parts = {
      title_, enablement_ == Enablement::needsReenabling ? std::optional<std::string>(warningMarker)
                                                         : std::nullopt};
  std::string label;
  const std::vector<std::string> present = compacted(parts);
  for (std::size_t i = 0; i < present.size(); ++i) {
    // The separator goes before each part but the first, so a title alone gets no trailing space.
    if (i > 0) label += ' ';
    label += present[i];
  }
  return label;
}

// The views point at string literals, so they stay valid for the life of the process.
std::string_view rawValue(PluginViewModel::Enablement enablement) {
  switch (enablement) {
    case PluginViewModel::Enablement::disabled:
      return "disabled";
    case PluginViewModel::Enablement::enabled:
      return "enabled";
    case PluginViewModel::Enablement::needsReenabling:
      return "needsReenabling";
  }
  // Only for a value outside the enumerators.
  return "";
}

}  // namespace quillantra
