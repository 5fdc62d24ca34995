#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillantra/manifest/manifest.h"
#include "quillantra/script/input_provider.h"
#include "quillantra/script/note.h"

namespace quillantra {

// The host data that one context hands its scripts (Environment::Input): gathered once,
// when the context is made, and turned into fresh plain script objects for every run. An
// absent field was not asked for (or, for a text, the host has none).
class EnvironmentInput {
 public:
  class Notes {
   public:
    Notes(std::optional<std::vector<Note>> selected, std::optional<std::vector<Note>> all)
        : selected_(std::move(selected)), all_(std::move(all)) {}
    [[nodiscard]] const std::optional<std::vector<Note>>& selected() const { return selected_; }
    [[nodiscard]] const std::optional<std::vector<Note>>& all() const { return all_; }
    // An object with "all" then "selected": arrays of note objects, or undefined. No value
    // when the engine makes no object for it or for one of its notes, or refuses a property.
    [[nodiscard]] std::optional<JSObjectRef> jsValue(JSContextRef context) const;
    bool operator==(const Notes&) const = default;

   private:
    std::optional<std::vector<Note>> selected_;
    std::optional<std::vector<Note>> all_;
  };

  class Text {
   public:
    Text(std::optional<std::string> selected, std::optional<std::string> all)
        : selected_(std::move(selected)), all_(std::move(all)) {}
    [[nodiscard]] const std::optional<std::string>& selected() const { return selected_; }
    [[nodiscard]] const std::optional<std::string>& all() const { return all_; }
    // An object with "all" then "selected": strings, or undefined. No value when the engine
    // makes no object or refuses a property.
    [[nodiscard]] std::optional<JSObjectRef> jsValue(JSContextRef context) const;
    bool operator==(const Text&) const = default;

   private:
    std::optional<std::string> selected_;
    std::optional<std::string> all_;
  };

  EnvironmentInput(std::optional<Notes> notes, std::optional<Text> text)
      : notes_(std::move(notes)), text_(std::move(text)) {}

  // Asks the provider for what the declaration names: each notes selection once, then each
  // text selection once. Exceptions from the provider propagate to the caller.
  [[nodiscard]] static EnvironmentInput gather(const Manifest::Input& declaration,
                                               InputProvider& provider);

  [[nodiscard]] const std::optional<Notes>& notes() const { return notes_; }
  [[nodiscard]] const std::optional<Text>& text() const { return text_; }

  // An object with "notes" then "text". No value when any present part could not be built
  // (the engine made no object, or a property could not be set): the run then fails rather
  // than hand the script less than the host gave.
  [[nodiscard]] std::optional<JSObjectRef> jsValue(JSContextRef context) const;

  bool operator==(const EnvironmentInput&) const = default;

 private:
  std::optional<Notes> notes_;
  std::optional<Text> text_;
};

}  // namespace quillantra
