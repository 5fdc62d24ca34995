// SPDX-License-Identifier: MIT
#include "author_output.h"

#include <fstream>
#include <iterator>

#include "error_line.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/manifest/manifest_warnings.h"

namespace quillantra::tool {

std::string scriptErrorText(const JavaScriptError& error) {
  const std::string place = error.place();
  std::string out = errorLine(place.empty() ? error.message : place + ": " + error.message);
  // One frame says no more than the place itself.
  if (error.stack && error.stack->find('\n') != std::string::npos) {
    // The stack is cut at line feeds, and one at the very end adds no blank line: "a\nb\n" gives
    // two indented lines.
    std::string_view stack = *error.stack;
    while (!stack.empty()) {
      const std::size_t end = stack.find('\n');
      out += "    " + singleLine(stack.substr(0, end)) + "\n";
      // On the last line end is npos, and npos + 1 wraps to 0: nothing would be removed and the
      // loop would not end.
      if (end == std::string_view::npos) break;
      stack.remove_prefix(end + 1);
    }
  }
  return out;
}

nlohmann::ordered_json scriptErrorJson(const JavaScriptError& error) {
  // The return type is spelled out because the two returns differ in type. The lambda is generic,
  // as it serves numbers and text alike.
  const auto orNull = [](const auto& value) -> nlohmann::ordered_json {
    if (!value) return nullptr;
    return *value;
  };
  return {{"message", error.message},
          {"line", orNull(error.line)},
          {"column", orNull(error.column)},
          {"stack", orNull(error.stack)}};
}

// The hint hangs on the wording of the decoder's message. If that wording changes, the hint
// disappears without any error, so the two must be changed together.
std::string loadErrorMessage(const PluginLoadError& error) {
  std::string line = error.describe();
  // The manifest's date error quotes the text but not the form it should have.
  if (line.find("Cannot decode ISO date string") != std::string::npos) {
    line += " (dates are written yyyy-MM-dd, e.g. 2024-01-05)";
  }
  return line;
}

std::string warningLine(std::string_view message) {
  return "warning: " + singleLine(message) + "\n";
}

std::vector<std::string> manifestWarningsOf(const std::string& folder) {
  // The raw bytes are read again here, apart from loading, because the check works on the
  // manifest's text and not on a loaded plugin.
  std::ifstream in(folder + "/manifest.json", std::ios::binary);
  if (!in) return {};
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> lines;
  for (const ManifestWarning& warning : manifestWarnings(bytes)) {
    lines.push_back("manifest.json: " + warning.describe());
  }
  return lines;
}

std::string consoleText(const std::vector<ConsoleLine>& console) {
  std::string out;
  for (const ConsoleLine& line : console) {
    const std::string head = "console." + std::string(rawValue(line.level)) + ": ";
    std::string_view text = line.text;
    // The body runs at least once, so a call with empty text still prints its "console.log: "
    // line. "a\n" gives one line, while "a\n\nb" gives three, the middle one empty after the head.
    do {
      const std::size_t end = text.find('\n');
      out += head + singleLine(text.substr(0, end)) + "\n";
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    } while (!text.empty());
  }
  return out;
}

nlohmann::ordered_json consoleJson(const std::vector<ConsoleLine>& console) {
  // Made an array explicitly, so that a run without console output gives [] and not null.
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (const ConsoleLine& line : console) {
    // The text goes in unsplit, unlike in consoleText: a line with breaks stays one entry.
    lines.push_back({{"level", std::string(rawValue(line.level))}, {"text", line.text}});
  }
  return lines;
}

void KeepingDiagnosticsSink::receive(const RunDiagnostics& diagnostics) {
  // Appending keeps the runs in the order received. Console lines and warnings are separate lists,
  // so how the two were interleaved is not kept.
  received_.console.insert(received_.console.end(), diagnostics.console.begin(),
                           diagnostics.console.end());
  received_.warnings.insert(received_.warnings.end(), diagnostics.warnings.begin(),
                            diagnostics.warnings.end());
}

}  // namespace quillantra::tool
