// SPDX-License-Identifier: MIT
#pragma once

// The subcommands of the quillantra tool. Each add... function registers one or more
// subcommands on the app; a subcommand's callback stores its exit code in exitCode:
// 0 success, 1 the plugin or script failed (an "error: " line on standard error), 2 wrong usage.

#include <CLI/CLI.hpp>

namespace quillantra::tool {

void addChecksumCommand(CLI::App& app, int& exitCode);
void addCheckCommand(CLI::App& app, int& exitCode);
void addRunCommand(CLI::App& app, int& exitCode);
void addCatalogueCommands(CLI::App& app, int& exitCode);
void addSharingCommands(CLI::App& app, int& exitCode);
void addNewCommand(CLI::App& app, int& exitCode);
void addTypesCommand(CLI::App& app, int& exitCode);
void addTestCommand(CLI::App& app, int& exitCode);

}  // namespace quillantra::tool
