// SPDX-License-Identifier: MIT
// quillantra checksum PATH: the fingerprint of a plugin folder, or of one file.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "error_line.h"
#include "quillantra/checksum/fingerprint.h"
#include "quillantra/host/plugin_files.h"

namespace quillantra::tool {

void addChecksumCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("checksum", "Print the checksum of a plugin folder or a file");
  auto path = std::make_shared<std::string>();
  command->add_option("PATH", *path, "A plugin folder or one file")->required();
  auto content = std::make_shared<bool>(false);
  command->add_flag("--content", *content,
                    "Print the folder's content digest instead: names and contents, no times");
  command->callback([path, content, &exitCode] {
    if (*content) {
      // The digest an author publishes: it survives copies that lose the times.
      const auto files = readPluginFiles(*path);
      if (!files) {
        printError(files.error().describe());
        exitCode = 1;
        return;
      }
      std::printf("%s\n", contentDigest(*files).c_str());
      exitCode = 0;
      return;
    }
    struct stat info {};
    // Decides only which fingerprint to take; the fingerprint itself refuses links and
    // special files.
    const bool isFolder = ::stat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    const auto checksum =
        isFolder ? fingerprintFolder(Folder::atPath(*path)) : fingerprintFile(Url::fileURL(*path));
    if (!checksum) {
      printError(describe(checksum.error()));
      exitCode = 1;
      return;
    }
    std::printf("%s\n", checksum->value().c_str());
    exitCode = 0;
  });
}

}  // namespace quillantra::tool
