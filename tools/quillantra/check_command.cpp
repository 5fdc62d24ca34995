#include "commands.h"

namespace quillantra::tool {

// Placeholder until plugin loading lands.
void addChecksumCommand(CLI::App&, int&) {}
void addCheckCommand(CLI::App&, int&) {}

}  // namespace quillantra::tool
