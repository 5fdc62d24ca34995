// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/store/plugin_state.h"
#include "quillantra/store/plugin_type.h"

namespace quillantra {

// What the management screen shows of one plugin: display-ready texts, flags and token lists.
// An immutable value; the host may build one directly or from a plugin or catalogue state.
class QUILLANTRA_EXPORT PluginViewModel {
 public:
  // The grouping key of the overview.
  enum class Enablement { disabled, enabled, needsReenabling };

  // One kind of host data that a plugin reads.
  class Input {
   public:
    // The kinds of host data a plugin may read.
    enum class Kind { selectedNotes, allNotes, selectedText, currentNoteText };
    using enum Kind;

    // The input of kind `kind`.
    constexpr Input(Kind kind) : kind_(kind) {}  // NOLINT(google-explicit-constructor)

    // Which host data this is.
    [[nodiscard]] constexpr Kind kind() const { return kind_; }
    // The localised display text, looked up on every call.
    [[nodiscard]] std::string string() const;

    // allNotes, selectedNotes, currentNoteText, selectedText: each only when declared.
    [[nodiscard]] static std::vector<Input> fromManifest(const Manifest::Input& input);

    constexpr bool operator==(const Input&) const = default;

   private:
    Kind kind_;
  };

  // One kind of change that a plugin may ask for.
  class Output {
   public:
    // The plugin may replace the content of the named note file.
    struct ChangingFile {
      // The name of the file, as the manifest gives it.
      std::string filename;
      bool operator==(const ChangingFile&) const = default;
    };
    // The plugin may create a new note file.
    struct NewFile {
      bool operator==(const NewFile&) const = default;
    };
    // The plugin may insert text.
    struct InsertText {
      bool operator==(const InsertText&) const = default;
    };
    // The kind of change.
    using Value = std::variant<ChangingFile, NewFile, InsertText>;

    // The output of kind `value`.
    Output(Value value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    // The plugin may replace the content of the note file `filename`.
    [[nodiscard]] static Output changingFile(std::string filename) {
      return Output(ChangingFile{std::move(filename)});
    }
    // The plugin may create a new note file.
    [[nodiscard]] static Output newFile() { return Output(NewFile{}); }
    // The plugin may insert text.
    [[nodiscard]] static Output insertText() { return Output(InsertText{}); }

    // The kind of change.
    [[nodiscard]] const Value& value() const { return value_; }
    // The localised display text, looked up on every call; for a file change it names the file.
    [[nodiscard]] std::string string() const;

    // The file entry (changingFile or newFile) when declared, then insertText when declared.
    // The completion contributes nothing.
    [[nodiscard]] static std::vector<Output> fromManifest(const Manifest::Output& output);

    bool operator==(const Output&) const = default;

   private:
    Value value_;
  };

  // A view model of the given parts, as shown.
  PluginViewModel(PluginIdentifier id, std::string title, std::vector<std::string> authors,
                  std::string description, std::string version, std::string releaseDate,
                  bool isDeletable, Enablement enablement, std::vector<Input> inputs,
                  std::vector<Output> outputs);

  // The texts come from the plugin's manifest; version is its appVersion and releaseDate the
  // shared formatter's text.
  [[nodiscard]] static PluginViewModel from(const Plugin& plugin, PluginType type,
                                            Enablement enablement);
  // As above, with the enablement that the state's record and the plugin's checksum give.
  [[nodiscard]] static PluginViewModel from(const PluginState& pluginState);

  // disabled when available; enabled when installed with the plugin's current checksum value
  // (exact text); needsReenabling when installed with any other.
  [[nodiscard]] static Enablement enablementOf(const PluginState& pluginState);

  // The plugin's identifier.
  [[nodiscard]] const PluginIdentifier& id() const { return id_; }
  // The title shown for the plugin.
  [[nodiscard]] const std::string& title() const { return title_; }
  // The authors' names, in the manifest's order.
  [[nodiscard]] const std::vector<std::string>& authors() const { return authors_; }
  // The plugin's description.
  [[nodiscard]] const std::string& description() const { return description_; }
  // The version shown for the plugin: the manifest's appVersion as text.
  [[nodiscard]] const std::string& version() const { return version_; }
  // The release date in the user's medium date style.
  [[nodiscard]] const std::string& releaseDate() const { return releaseDate_; }
  // Whether the user may uninstall the plugin (only plugins the user installed).
  [[nodiscard]] bool isDeletable() const { return isDeletable_; }
  // Whether the plugin is enabled, disabled or needs re-enabling.
  [[nodiscard]] Enablement enablement() const { return enablement_; }
  // What the plugin reads, in display order.
  [[nodiscard]] const std::vector<Input>& inputs() const { return inputs_; }
  // What the plugin may change, in display order.
  [[nodiscard]] const std::vector<Output>& outputs() const { return outputs_; }

  // The title, followed by " " and the warning marker " \u26A0\uFE0F" when the plugin needs
  // re-enabling.
  [[nodiscard]] std::string label() const;

  bool operator==(const PluginViewModel&) const = default;

 private:
  PluginIdentifier id_;
  std::string title_;
  std::vector<std::string> authors_;
  std::string description_;
  std::string version_;
  std::string releaseDate_;
  bool isDeletable_;
  Enablement enablement_;
  std::vector<Input> inputs_;
  std::vector<Output> outputs_;
};

// "disabled", "enabled" or "needsReenabling".
[[nodiscard]] QUILLANTRA_EXPORT std::string_view rawValue(PluginViewModel::Enablement enablement);

}  // namespace quillantra
