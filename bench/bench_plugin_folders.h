// SPDX-License-Identifier: MIT
#pragma once

// The small plugin folder that the loading and plugin-manager benchmarks make a thousand of: a
// manifest that reads the selected notes and text and may create a file and insert text, and a
// script that merges the selected notes.

#include <sys/stat.h>

#include <string>

#include "bench_support.h"

namespace quillantra::bench {

inline std::string benchPluginManifest(int index, const std::string& title) {
  return R"({
  "name": "org.example.bench.plugin-)" +
         std::to_string(index) + R"(",
  "title": ")" +
         title + R"(",
  "description": "Joins the selected notes into one new note.",
  "version": "1.2.3",
  "releaseDate": "2021-03-04",
  "appVersion": "1.6.0",
  "authors": [{"name": "Example Author"}],
  "input": {"notes": ["selected"], "text": ["all"]},
  "output": {"newFile": true, "onCompletion": "showFileInNewTab", "insertText": true},
  "dependencies": []
}
)";
}

inline constexpr const char* kBenchPluginScript = R"(const notes = input.notes.selected;
output.newFile.content = notes.map((note) => "# " + note.filename + "\n\n" + note.content).join("\n\n");
output.insertText = "merged " + notes.length + " notes";
)";

// Makes the folder `path` with the plugin's two files.
inline void writeBenchPluginFolder(const std::string& path, int index, const std::string& title) {
  ::mkdir(path.c_str(), 0755);
  writeFile(path + "/manifest.json", benchPluginManifest(index, title));
  writeFile(path + "/main.js", kBenchPluginScript);
}

}  // namespace quillantra::bench
