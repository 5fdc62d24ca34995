// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/script/input_provider.h"
#include "quillantra/script/note.h"

namespace quillantra {

// The host data that one context hands its scripts (Environment::Input): gathered once,
// when the context is made, and turned into fresh plain script objects for every run. An
// absent field was not asked for (or, for a text, the host has none).
class EnvironmentInput {
 public:
  // The notes a context hands its scripts.
  class Notes {
   public:
    // The selected notes and all notes; absent when not asked for.
    Notes(std::optional<std::vector<Note>> selected, std::optional<std::vector<Note>> all)
        : selected_(std::move(selected)), all_(std::move(all)) {}
    // The selected notes; absent when not asked for.
    [[nodiscard]] const std::optional<std::vector<Note>>& selected() const { return selected_; }
    // All notes; absent when not asked for.
    [[nodiscard]] const std::optional<std::vector<Note>>& all() const { return all_; }
    bool operator==(const Notes&) const = default;

   private:
    friend class Context;  // a context that runs once frees the notes' texts as they go in
    std::optional<std::vector<Note>> selected_;
    std::optional<std::vector<Note>> all_;
  };

  // The texts a context hands its scripts.
  class Text {
   public:
    // The selected text and the current note's whole text; absent when not asked for or not there.
    Text(std::optional<std::string> selected, std::optional<std::string> all)
        : selected_(std::move(selected)), all_(std::move(all)) {}
    // The selected text; absent when not asked for or when the host has none.
    [[nodiscard]] const std::optional<std::string>& selected() const { return selected_; }
    // The current note's whole text; absent when not asked for or when the host has none.
    [[nodiscard]] const std::optional<std::string>& all() const { return all_; }
    bool operator==(const Text&) const = default;

   private:
    std::optional<std::string> selected_;
    std::optional<std::string> all_;
  };

  // Input of the given notes and texts; absent when not asked for.
  EnvironmentInput(std::optional<Notes> notes, std::optional<Text> text)
      : notes_(std::move(notes)), text_(std::move(text)) {}

  // Asks the provider for what the declaration names: each notes selection once, then each
  // text selection once. Exceptions from the provider propagate to the caller.
  [[nodiscard]] QUILLANTRA_EXPORT static EnvironmentInput gather(const Manifest::Input& declaration,
                                                                 InputProvider& provider);

  // The notes; absent when the manifest asks for none.
  [[nodiscard]] const std::optional<Notes>& notes() const { return notes_; }
  // The texts; absent when the manifest asks for none.
  [[nodiscard]] const std::optional<Text>& text() const { return text_; }


  bool operator==(const EnvironmentInput&) const = default;

 private:
  friend class Context;
  std::optional<Notes> notes_;
  std::optional<Text> text_;
};

}  // namespace quillantra
