// SPDX-License-Identifier: MIT
// quillantra new, types and test: a plugin author's scaffold, editor types and kept tests.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "author_output.h"
#include "commands.h"
#include "error_line.h"
#include "new_plugin.h"
#include "plugin_test_cases.h"
#include "plugin_types.h"
#include "quillantra/plugin/plugin.h"

namespace quillantra::tool {
namespace {

// "a,b" and "c" as given to a repeatable, comma-separated option: a, b, c.
std::vector<std::string> splitCommas(const std::vector<std::string>& values) {
  // Pieces are cut at each comma and empty ones dropped, so "a,,b" gives a and b, and a lone ","
  // gives nothing. The order given is kept and duplicates stay in.
  std::vector<std::string> parts;
  for (const std::string& value : values) {
    std::size_t start = 0;
    while (start <= value.size()) {
      // For "a,b" the first comma is at 1, giving "a" and start 2. The next find returns npos,
      // which min turns into the size 3, giving "b". start then becomes 4, past the size, and the
      // loop ends. Without the min, start would wrap round to 0 after the last piece.
      const std::size_t end = std::min(value.find(',', start), value.size());
      if (end > start) parts.push_back(value.substr(start, end - start));
      start = end + 1;
    }
  }
  return parts;
}

}  // namespace

void addNewCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("new", "Make a new plugin folder that loads and runs");
  // CLI11 fills these when the app parses, after this function has returned. The callback's copies
  // of the shared pointers keep the values alive until then. exitCode is held by reference, so the
  // caller's variable must outlive the parse.
  auto options = std::make_shared<NewPluginOptions>();
  auto reads = std::make_shared<std::vector<std::string>>();
  command->add_option("FOLDER", options->folder, "The plugin folder to make")->required();
  command->add_option("--name", options->name, "The plugin's identity, e.g. org.example.toc")
      ->required();
  command->add_option("--title", options->title, "The plugin's display title")->required();
  command
      ->add_option("--reads", *reads,
                   "What the script reads: notes:selected, notes:all, text:selected, text:all "
                   "(comma-separated)")
      ->type_name("LIST");
  command
      ->add_option("--may", options->mays,
                   "What the script may do: insert-text, new-file or change-file:NAME "
                   "(may be given twice)")
      ->type_name("WHAT");
  command
      ->add_option("--completion", options->completion,
                   "What the host does after a file effect: notify, showFile, showFileInNewTab, "
                   "showFileInNewWindow")
      ->capture_default_str();
  command->callback([=, &exitCode] {
    NewPluginOptions made = *options;
    // Only --reads is split here. The --may values go on as given, so a comma in a change-file
    // name stays part of the name.
    made.reads = splitCommas(*reads);
    auto written = writeNewPlugin(made);
    if (!written) {
      printError(written.error());
      exitCode = 1;
      return;
    }
    for (const std::string& path : *written) std::cout << "wrote " << singleLine(path) << "\n";
    exitCode = 0;
  });
}

void addTypesCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "types", "Write the editor types of a plugin, FOLDER.d.ts beside the folder");
  auto folder = std::make_shared<std::string>();
  command->add_option("FOLDER", *folder, "The plugin folder")->required();
  command->callback([=, &exitCode] {
    // The plugin is loaded before the output is opened, since opening truncates: a folder that
    // does not load leaves an earlier types file as it was.
    const auto plugin = Plugin::load(Folder::atPath(*folder));
    if (!plugin) {
      printError(loadErrorMessage(plugin.error()));
      exitCode = 1;
      return;
    }
    const std::string path = typesPathFor(*folder);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << pluginTypes(plugin->manifest(), folderNameOf(*folder));
    // Closing flushes the buffer, so the one test below catches a failed open, a failed write and
    // a disk that fills up at the last moment.
    out.close();
    if (!out) {
      printError(path + ": cannot write the file");
      exitCode = 1;
      return;
    }
    std::cout << "wrote " << singleLine(path) << "\n";
    exitCode = 0;
  });
}

void addTestCommand(CLI::App& app, int& exitCode) {
  auto* command =
      app.add_subcommand("test", "Run a plugin against each case of a cases file and compare");
  auto folder = std::make_shared<std::string>();
  auto casesPath = std::make_shared<std::string>();
  command->add_option("FOLDER", *folder, "The plugin folder")->required();
  command->add_option("CASES", *casesPath, "The cases file (JSON), outside the plugin folder")
      ->required();
  command->callback([=, &exitCode] {
    std::ifstream in(*casesPath, std::ios::binary);
    if (!in) {
      printError(*casesPath + ": cannot read the file");
      exitCode = 1;
      return;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The whole file is parsed before the first run, so a mistake in a late case stops the command
    // with no case run.
    auto cases = parseTestCases(text);
    if (!cases) {
      printError(*casesPath + ": " + cases.error());
      exitCode = 1;
      return;
    }
    exitCode = runTestCases(*folder, *cases, std::cout, std::cerr);
  });
}

}  // namespace quillantra::tool
