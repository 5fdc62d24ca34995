// SPDX-License-Identifier: MIT
// quillantra plugins | enable ID... | disable ID...: the catalogue of the plugins in the given
// folders, with the enabled set kept in a record file between runs.

#include <locale.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalogue_listing.h"
#include "commands.h"
#include "error_line.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/host/enabled_files.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/record_file.h"
#include "quillantra/presentation/consent_text.h"
#include "terminal_text.h"
#include "quillantra/presentation/gettext_localized_strings.h"
#include "quillantra/store/plugin_store.h"

namespace quillantra::tool {

namespace {

struct CatalogueOptions {
  std::vector<std::string> builtInFolders;
  std::vector<std::string> userFolders;
  std::string stateFile;
};

void addFolderOptions(CLI::App& command, CatalogueOptions& options, bool stateRequired) {
  // One value per occurrence, so that the options never swallow the identifiers after them.
  command.add_option("--builtin", options.builtInFolders, "Folder of built-in plugin folders")
      ->type_size(1)
      ->allow_extra_args(false);
  command.add_option("--user", options.userFolders, "Folder of user-installed plugin folders")
      ->type_size(1)
      ->allow_extra_args(false);
  auto* state = command.add_option("--state", options.stateFile,
                                   "Record file of the enabled plugins (JSON); missing means none");
  if (stateRequired) state->required();
}

// The titles are the host's texts: the tool reads its translations from the system's gettext
// catalogues of the domain "quillantra", in the user's message locale.
void installToolStrings() {
  ::setlocale(LC_MESSAGES, "");
  installLocalizedStrings(std::make_shared<GettextLocalizedStrings>("quillantra", ""));
}

struct Catalogue {
  std::vector<InstalledPlugin> records;
  std::shared_ptr<PluginStore> store;
  PluginFolders folders;
  bool allListed;
};

// For each plugin that needs re-enabling, what changed in its files since it was enabled, as
// far as the record file's side file tells.
LinesBelow changedFiles(const Catalogue& catalogue, const std::string& stateFile) {
  LinesBelow lines;
  if (stateFile.empty()) return lines;
  const auto entries = readEnabledFiles(stateFile);
  for (const auto& state : catalogue.store->all()) {
    for (const auto& change : changesSinceEnabled(entries, state, catalogue.folders)) {
      lines[state.id()].push_back(change.text());
    }
  }
  return lines;
}

// Reads the records first: a record file that cannot be used stops the command before anything
// else happens. Load errors are reported and the folders skipped.
std::optional<Catalogue> openCatalogue(const CatalogueOptions& options) {
  std::vector<InstalledPlugin> records;
  if (!options.stateFile.empty()) {
    auto read = readRecordFile(options.stateFile);
    if (!read) {
      printError(read.error().describe());
      return std::nullopt;
    }
    records = std::move(*read);
  }
  PluginFolders folders = loadPluginFolders(options.builtInFolders, options.userFolders);
  for (const auto& error : folders.errors) printError(error);
  auto store = PluginStore::make(folders.plugins, records);
  const bool allListed = folders.allListed;
  return Catalogue{std::move(records), std::move(store), std::move(folders), allListed};
}

int listPlugins(const CatalogueOptions& options, bool json) {
  installToolStrings();
  const auto catalogue = openCatalogue(options);
  if (!catalogue) return 1;
  const PluginOverviewViewModel overview = overviewOf(*catalogue->store);
  const std::string text =
      json ? catalogueJson(overview).dump(2, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace) +
                 "\n"
           : catalogueText(overview, changedFiles(*catalogue, options.stateFile));
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The listing stands, but a folder that could not be listed at all is a failed command.
  return catalogue->allListed ? 0 : 1;
}

int changePlugins(const CatalogueOptions& options, const std::vector<std::string>& identifiers,
                  bool enable) {
  // Held from reading the records to writing them back.
  const auto lock = RecordFileLock::acquire(options.stateFile);
  if (!lock) {
    printError(lock.error().describe());
    return 1;
  }
  const auto catalogue = openCatalogue(options);
  if (!catalogue) return 1;
  if (!catalogue->allListed) {
    printError("nothing was changed, as not every plugin folder could be listed");
    return 1;
  }
  std::unordered_set<PluginIdentifier> loaded;
  for (const auto& state : catalogue->store->all()) loaded.insert(state.id());
  bool allKnown = true;
  for (const auto& identifier : identifiers) {
    if (!loaded.contains(PluginIdentifier(identifier))) {
      printError("no plugin with the identifier " + jsonQuoted(identifier) +
                 " is loaded; nothing was changed");
      allKnown = false;
    }
  }
  if (!allKnown) return 1;

  // What each plugin is granted, in the screen's texts, and for a re-enable what changed:
  // told before the states change, as the windows ask before they enable.
  std::string granted;
  if (enable) {
    const auto entries = readEnabledFiles(options.stateFile);
    for (const auto& identifier : identifiers) {
      for (const auto& state : catalogue->store->all()) {
        if (state.id() != PluginIdentifier(identifier)) continue;
        const ConsentText text =
            consentText(PluginViewModel::from(state),
                        changesSinceEnabled(entries, state, catalogue->folders));
        granted += terminalLine(state.plugin().manifest().title()) + " (" +
                   terminalLine(identifier) + ")\n";
        for (const auto& line : text.lines()) granted += "  " + terminalLine(line) + "\n";
      }
    }
  }
  for (const auto& identifier : identifiers) {
    if (enable) {
      catalogue->store->enablePlugin(PluginIdentifier(identifier));
    } else {
      catalogue->store->disablePlugin(PluginIdentifier(identifier));
    }
  }
  const auto states = catalogue->store->all();
  const auto records = updatedRecords(catalogue->records, states);
  if (auto written = writeRecordFile(options.stateFile, records); !written) {
    printError(written.error().describe());
    return 1;
  }
  // Still under the lock: the side file follows the records.
  if (auto kept = keepEnabledFilesInStep(options.stateFile, records, catalogue->folders);
      !kept) {
    std::fprintf(stderr, "warning: %s\n", terminalLine(kept.error().describe()).c_str());
  }
  std::fwrite(granted.data(), 1, granted.size(), stdout);
  return 0;
}

}  // namespace

void addCatalogueCommands(CLI::App& app, int& exitCode) {
  // The options live as long as the app, which outlives parsing and the callbacks.
  auto listOptions = std::make_shared<CatalogueOptions>();
  auto json = std::make_shared<bool>(false);
  auto* plugins = app.add_subcommand(
      "plugins", "Lists the plugins of the given folders as the management screen groups them");
  addFolderOptions(*plugins, *listOptions, false);
  plugins->add_flag("--json", *json, "Print the groups as JSON");
  plugins->callback(
      [listOptions, json, &exitCode] { exitCode = listPlugins(*listOptions, *json); });

  for (const bool enable : {true, false}) {
    auto options = std::make_shared<CatalogueOptions>();
    auto identifiers = std::make_shared<std::vector<std::string>>();
    auto* command = app.add_subcommand(
        enable ? "enable" : "disable",
        enable ? "Enables plugins (recording their current checksums) in the record file"
               : "Disables plugins in the record file");
    addFolderOptions(*command, *options, true);
    command->add_option("ID", *identifiers, "Plugin identifiers (manifest names)")->required();
    command->callback([options, identifiers, enable, &exitCode] {
      exitCode = changePlugins(*options, *identifiers, enable);
    });
  }
}

}  // namespace quillantra::tool
