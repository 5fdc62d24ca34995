// Reads a version and a path value through the installed headers and libraries.
#include <cstdio>

#include "pathutils/path.h"
#include "quillantra/manifest/manifest.h"
#include "version/version.h"

int main() {
  auto version = quillantra::Version::fromString("1.2");
  auto folder = quillantra::Folder::atPath("/tmp/plugin");
  auto file = folder + quillantra::Basename(*quillantra::Filename::from("main"), "js");
  if (!version || version->string() != "1.2.0" || file.path() != "/tmp/plugin/main.js") return 1;
  std::puts("consumer ok");
  return 0;
}
