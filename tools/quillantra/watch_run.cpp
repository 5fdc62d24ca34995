// SPDX-License-Identifier: MIT
#include "watch_run.h"

#include <poll.h>

#include <ostream>

#include "error_line.h"
#include "quillantra/host/folder_watcher.h"

namespace quillantra::tool {
namespace {

// An editor's save is several events (a temporary file, a rename, a touch); they are taken
// together once none has arrived for this long.
constexpr int kSettleMilliseconds = 150;
// How often a folder that cannot be watched (removed while being replaced) is tried again.
constexpr int kRetryMilliseconds = 500;

bool readable(int descriptor, int timeoutMilliseconds) {
  pollfd entry{descriptor, POLLIN, 0};
  return ::poll(&entry, 1, timeoutMilliseconds) > 0;
}

}  // namespace

int watchAndRun(const RunOptions& options, std::ostream& out, std::ostream& err) {
  auto watcher = FolderWatcher::make();
  if (!watcher) {
    err << errorLine(watcher.error().describe());
    return 1;
  }
  std::vector<std::string> folders = {options.folder};
  if (options.input.notesFolder) folders.push_back(*options.input.notesFolder);
  for (;;) {
    // Watched again each round: a folder that was replaced is a new folder.
    watcher->unwatchAll();
    bool watching = true;
    for (const std::string& folder : folders) {
      if (auto watched = watcher->watch(folder); !watched) watching = false;
    }
    (void)runPlugin(options, out, err);
    out.flush();
    err << "-- watching for changes (Ctrl+C ends)\n";
    err.flush();
    if (!watching) {
      // A folder is missing for now; try again until it is back.
      while (!readable(watcher->descriptor(), kRetryMilliseconds)) {
        bool back = true;
        for (const std::string& folder : folders) back = back && watcher->watch(folder).has_value();
        if (back) break;
      }
    }
    while (!readable(watcher->descriptor(), -1)) {
    }
    do {
      (void)watcher->takeChanges();
    } while (readable(watcher->descriptor(), kSettleMilliseconds));
  }
}

}  // namespace quillantra::tool
