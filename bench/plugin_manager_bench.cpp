// SPDX-License-Identifier: MIT
// The plugin manager's picture of 1 000 plugins, as a whole process: `quillantra-plugin-manager
// --screenshot` over 1 000 plugin folders (loading them, watching them and drawing the list)
// against a bare Qt program that reads the same folders' titles from their manifests, shows
// them sorted in a list widget of the same size and grabs it (target: at most 1.5 times as
// long). Both run on the offscreen platform; a one-processor row sits beside the row that lets
// both use every processor they are given. Each variant runs in its own process, in rounds; the
// folders are made by the first child that needs them and removed at the end.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_plugin_folders.h"
#include "bench_support.h"
#include "fair_rows.h"

namespace {

constexpr int kPluginCount = 1000;
constexpr int kRunsPerFigure = 5;
constexpr const char* kSizeVariable = "QUILLANTRA_BENCH_LIST_SIZE";

// The title of the plugin `index`: three words drawn from a small list, then its number.
std::string title(int index) {
  static const char* const words[] = {"Word",  "count", "Notes", "index", "Todo", "merge",
                                      "Title", "case",  "Link",  "daily", "Café", "Ünicode"};
  std::string text;
  for (int w = 0, n = index; w < 3; ++w, n /= 12) text += std::string(w ? " " : "") + words[n % 12];
  return text + " " + std::to_string(index);
}

// The fixture's root: the plugin folders under "plugins", the pictures and the (missing) record
// file beside them.
const std::string& fixtureRoot() {
  static const std::string root = [] {
    const std::string root = quillantra::bench::sharedFixtureRoot();
    const std::string plugins = root + "/plugins";
    if (!quillantra::bench::fixtureReady(plugins)) {
      for (int i = 0; i < kPluginCount; ++i) {
        const std::string path = plugins + "/plugin-" + std::to_string(i);
        quillantra::bench::writeBenchPluginFolder(path, i, title(i));
      }
      quillantra::bench::markFixtureReady(plugins);
    }
    return root;
  }();
  return root;
}

// The manager measured: this build's, or the one QUILLANTRA_BENCH_PLUGIN_MANAGER names (another
// build's, for a figure before and after a change).
std::string managerProgram() {
  const char* other = std::getenv("QUILLANTRA_BENCH_PLUGIN_MANAGER");
  return other != nullptr && *other != '\0' ? other : QUILLANTRA_PLUGIN_MANAGER;
}

std::vector<std::string> managerCommand(const std::string& picture) {
  return {managerProgram(),
          "--user",
          fixtureRoot() + "/plugins",
          "--state",
          fixtureRoot() + "/state.json",
          "--screenshot",
          picture};
}

// A PNG's width and height, from its header; none when the file is no PNG.
bool pictureSize(const std::string& path, int& width, int& height) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[24] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return false;
  const auto at = [&](int i) {
    return static_cast<int>(header[i] << 24 | header[i + 1] << 16 | header[i + 2] << 8 |
                            header[i + 3]);
  };
  width = at(16);
  height = at(20);
  return width > 0 && height > 0;
}

}  // namespace

int main(int argc, char** argv) {
  using quillantra::bench::Row;
  using quillantra::bench::Variant;
  quillantra::bench::registerJob("Process_ManagerScreenshot", [] {
    return quillantra::bench::commandTime(managerCommand(fixtureRoot() + "/manager.png"),
                                          kRunsPerFigure);
  });
  quillantra::bench::registerJob("Process_BareQtList", [] {
    const char* size = std::getenv(kSizeVariable);
    if (size == nullptr) return quillantra::bench::Figure{};
    const std::string text = size;
    const auto x = text.find('x');
    return quillantra::bench::commandTime(
        {QUILLANTRA_BARE_QT_LIST, fixtureRoot() + "/plugins", fixtureRoot() + "/bare.png",
         text.substr(0, x), text.substr(x + 1)},
        kRunsPerFigure);
  });
  int rounds = 0;
  if (const auto status = quillantra::bench::childOrRounds(argc, argv, 7, rounds)) return *status;
  // Both sides on the offscreen platform, with no window size remembered from an earlier run
  // and a runtime folder of their own.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_CONFIG_HOME", (fixtureRoot() + "/config").c_str(), 1);
  const std::string runtime = fixtureRoot() + "/runtime";
  ::mkdir(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // The baseline's list has the size of the manager's picture.
  const std::string picture = fixtureRoot() + "/manager.png";
  if (quillantra::bench::commandTime(managerCommand(picture), 1).unit.empty()) {
    std::fprintf(stderr, "the plugin manager did not take its picture\n");
    return 1;
  }
  int width = 0, height = 0;
  if (!pictureSize(picture, width, height)) {
    std::fprintf(stderr, "%s: no picture of the manager\n", picture.c_str());
    return 1;
  }
  ::setenv(kSizeVariable, (std::to_string(width) + "x" + std::to_string(height)).c_str(), 1);

  const std::vector<Row> rows = {
      {"quillantra-plugin-manager --screenshot with 1 000 plugins against a bare Qt list of"
       " their titles",
       Variant{"Process_ManagerScreenshot"}, Variant{"Process_BareQtList"}, Row::Reading::time,
       1.5},
      {"  the same, both on one processor", Variant{"Process_ManagerScreenshot", true},
       Variant{"Process_BareQtList", true}, Row::Reading::time, 1.5},
  };
  std::printf("== summary\n");
  return quillantra::bench::runRows(rows, rounds, "Plugin manager").status;
}
