#include "commands.h"

namespace quillantra::tool {

// Placeholder until the catalogue lands.
void addCatalogueCommands(CLI::App&, int&) {}

}  // namespace quillantra::tool
