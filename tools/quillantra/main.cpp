// SPDX-License-Identifier: MIT
// quillantra: checks, fingerprints, runs and catalogues plugins from the command line.

#include <cstdio>
#include <exception>

#include "commands.h"
#include "error_line.h"
#include "quillantra/decoding/decoding_error.h"

int main(int argc, char** argv) {
  CLI::App app{"Checks, fingerprints, runs and catalogues Quillantra plugins", "quillantra"};
  app.require_subcommand(1);
  // A usage error may quote what was typed; it stays on its line like every other error.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return quillantra::singleLine(e.what()) + "\nRun with --help for more information.\n";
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
