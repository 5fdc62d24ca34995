// SPDX-License-Identifier: MIT
// quillantra: checks, fingerprints, runs and catalogues plugins from the command line.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "error_line.h"
#include "quillantra/decoding/decoding_error.h"

int main(int argc, char** argv) {
  CLI::App app{"Checks, fingerprints, runs and catalogues Quillantra plugins", "quillantra"};
  app.require_subcommand(1);
  // A usage error may quote what was typed; it stays on its line like every other error.
  app.failure_message([](const CLI::App* app, const CLI::Error& e) {
    std::string message = e.what();
    // A mistyped command is named, beside the commands there are.
    const std::vector<std::string> typed = app->remaining();
    if (app->get_subcommands().empty() && !typed.empty() && !typed.front().starts_with('-')) {
      message = "\"" + typed.front() + "\" is not a command; the commands are";
      for (const CLI::App* command : app->get_subcommands([](const CLI::App*) { return true; })) {
        message += " " + command->get_name();
      }
    }
    return quillantra::singleLine(message) + "\nRun with --help for more information.\n";
  });
  int exitCode = 0;
  quillantra::tool::addChecksumCommand(app, exitCode);
  quillantra::tool::addCheckCommand(app, exitCode);
  quillantra::tool::addRunCommand(app, exitCode);
  quillantra::tool::addCatalogueCommands(app, exitCode);
  quillantra::tool::addSharingCommands(app, exitCode);
  quillantra::tool::addNewCommand(app, exitCode);
  quillantra::tool::addTypesCommand(app, exitCode);
  quillantra::tool::addTestCommand(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    // --help and --version are successes; every other parse failure is wrong usage.
    return code == 0 ? 0 : 2;
  } catch (const std::exception& e) {
    quillantra::tool::printError(e.what());
    return 1;
  }
  return exitCode;
}
