#include "commands.h"

namespace quillantra::tool {

// Placeholder until the script runtime lands.
void addRunCommand(CLI::App&, int&) {}

}  // namespace quillantra::tool
