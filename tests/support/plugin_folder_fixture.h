// SPDX-License-Identifier: MIT
#pragma once

// Plugin folders for tests: a temporary folder holding a manifest and a script, and the
// plugin loaded from it. Header-only; link the test program with quillantra::testsupport and
// quillantra::plugin.
//
//   testsupport::PluginFolder folder("com.example.hello");
//   folder.write("main.js", "output.insertText = 'hi';");
//   Plugin plugin = folder.loadPlugin();

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "quillantra/plugin/plugin.h"
#include "support/temporary_folder.h"

namespace quillantra::testsupport {

// The fields of a complete, valid manifest; every JSON-valued field is written as given.
struct ManifestFields {
  std::string name = "com.example.plugin";
  std::string title = "Example Plugin";
  std::string description = "A plugin made by a test.";
  std::string version = "1.0.0";
  std::string releaseDate = "2021-03-04";
  std::string appVersion = "1.0.0";
  std::string authorsJson = R"([{"name": "Test Author"}])";
  std::string inputJson = R"({"notes": [], "text": []})";
  std::string outputJson = R"({"insertText": true})";
  std::string dependenciesJson = "[]";
};

// A JSON string literal for any UTF-8 text.
inline std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The text of manifest.json with these fields.
inline std::string manifestJson(const ManifestFields& fields) {
  return "{\n"
         "  \"name\": " +
         jsonString(fields.name) + ",\n" + "  \"title\": " + jsonString(fields.title) + ",\n" +
         "  \"description\": " + jsonString(fields.description) + ",\n" +
         "  \"version\": " + jsonString(fields.version) + ",\n" +
         "  \"releaseDate\": " + jsonString(fields.releaseDate) + ",\n" +
         "  \"appVersion\": " + jsonString(fields.appVersion) + ",\n" +
         "  \"authors\": " + fields.authorsJson + ",\n" + "  \"input\": " + fields.inputJson +
         ",\n" + "  \"output\": " + fields.outputJson + ",\n" +
         "  \"dependencies\": " + fields.dependenciesJson + "\n" + "}\n";
}

// A valid manifest with the given name and title and the given input and output objects.
inline std::string validManifestJson(std::string_view name, std::string_view title = "Example",
                                     std::string_view inputJson = R"({"notes": [], "text": []})",
                                     std::string_view outputJson = R"({"insertText": true})") {
  ManifestFields fields;
  fields.name = name;
  fields.title = title;
  fields.inputJson = inputJson;
  fields.outputJson = outputJson;
  return manifestJson(fields);
}

// A temporary plugin folder: manifest.json and main.js are written on construction; write()
// replaces them or adds other files.
class PluginFolder : public TemporaryFolder {
 public:
  explicit PluginFolder(std::string_view name = "com.example.plugin", std::string_view code = "")
      : PluginFolder(manifestWithName(name), code, 0) {}
  PluginFolder(const ManifestFields& fields, std::string_view code)
      : PluginFolder(manifestJson(fields), code, 0) {}

  // The plugin in this folder. A load that fails is a test failure (reported, with the
  // error, as an exception in the test body).
  [[nodiscard]] Plugin loadPlugin() const {
    auto plugin = Plugin::load(folder());
    if (!plugin) {
      ADD_FAILURE() << "loading " << path() << " failed: " << plugin.error().describe();
      throw std::runtime_error("plugin folder did not load: " + plugin.error().describe());
    }
    return std::move(*plugin);
  }

 private:
  PluginFolder(const std::string& manifest, std::string_view code, int) {
    write("manifest.json", manifest);
    write("main.js", code);
  }
  static std::string manifestWithName(std::string_view name) {
    ManifestFields fields;
    fields.name = name;
    return manifestJson(fields);
  }
};

// A plugin loaded from a fresh folder with this manifest and script; the folder is removed
// again (a Plugin keeps no tie to its folder).
inline Plugin loadPlugin(const ManifestFields& fields, std::string_view code = "") {
  return PluginFolder(fields, code).loadPlugin();
}

inline Plugin loadPlugin(std::string_view name = "com.example.plugin", std::string_view code = "") {
  return PluginFolder(name, code).loadPlugin();
}

}  // namespace quillantra::testsupport
