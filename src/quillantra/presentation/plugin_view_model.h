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
    enum class Kind { selectedNotes, allNotes, selectedText, currentNoteText };
    using enum Kind;

    constexpr Input(Kind kind) : kind_(kind) {}  // NOLINT(google-explicit-constructor)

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
    struct ChangingFile {
      std::string filename;
      bool operator==(const ChangingFile&) const = default;
    };
    struct NewFile {
      bool operator==(const NewFile&) const = default;
    };
    struct InsertText {
      bool operator==(const InsertText&) const = default;
    };
    using Value = std::variant<ChangingFile, NewFile, InsertText>;

    Output(Value value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    [[nodiscard]] static Output changingFile(std::string filename) {
      return Output(ChangingFile{std::move(filename)});
    }
    [[nodiscard]] static Output newFile() { return Output(NewFile{}); }
    [[nodiscard]] static Output insertText() { return Output(InsertText{}); }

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

  [[nodiscard]] const PluginIdentifier& id() const { return id_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] const std::vector<std::string>& authors() const { return authors_; }
  [[nodiscard]] const std::string& description() const { return description_; }
  [[nodiscard]] const std::string& version() const { return version_; }
  [[nodiscard]] const std::string& releaseDate() const { return releaseDate_; }
  [[nodiscard]] bool isDeletable() const { return isDeletable_; }
  [[nodiscard]] Enablement enablement() const { return enablement_; }
  [[nodiscard]] const std::vector<Input>& inputs() const { return inputs_; }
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
