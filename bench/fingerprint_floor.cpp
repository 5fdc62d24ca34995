// SPDX-License-Identifier: MIT
// The whole-process floor for listing plugins: a program that links only libcrypto and
// fingerprints every folder directly in the folder it is given, the minimal way, then exits.
//   fingerprint_floor FOLDER

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plain_fingerprint.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return 1;
  std::vector<char> buffer(1 << 20);
  quillantra::bench::Digester digester;
  std::size_t folders = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.' || entry->d_type != DT_DIR) continue;
    const std::string value =
        quillantra::bench::plainFingerprint(root + "/" + entry->d_name, buffer, digester);
    folders += value.size() == 64;
  }
  ::closedir(dir);
  return folders > 0 ? 0 : 1;
}
