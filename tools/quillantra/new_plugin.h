// SPDX-License-Identifier: MIT
#pragma once

// quillantra new: a plugin folder that loads and runs, declaring exactly what was asked for.

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quillantra::tool {

struct NewPluginOptions {
  std::string folder;
  std::string name;
  std::string title;
  // "notes:selected", "notes:all", "text:selected", "text:all".
  std::vector<std::string> reads;
  // "insert-text", and one of "new-file" and "change-file:NAME".
  std::vector<std::string> mays;
  std::string completion = "showFile";
};

// The manifest.json text for the options; an error message when an option is not one of its
// forms or two contradict each other.
[[nodiscard]] std::expected<std::string, std::string> newManifest(const NewPluginOptions& options);

// A main.js that reads each declared input and writes each declared output.
[[nodiscard]] std::expected<std::string, std::string> newScript(const NewPluginOptions& options);

// Makes the folder (which must not exist, or be empty) with manifest.json and main.js, and the
// declaration file beside it; the path of each file written, or what went wrong.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> writeNewPlugin(
    const NewPluginOptions& options);

}  // namespace quillantra::tool
