// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/isolation_testing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quillantra::testing {

std::vector<pid_t> childProcesses() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    // atoi gives 0 for names such as "self" or "meminfo", so only process folders go on.
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid()) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

std::vector<pid_t> remainingChildProcesses() {
  std::vector<pid_t> children = childProcesses();
  // At most 2000 waits of 10 ms, about 20 seconds; children still there after that are returned.
  for (int i = 0; i < 2000 && !children.empty(); ++i) {
    usleep(10000);
    children = childProcesses();
  }
  return children;
}

void waitUntilEnded(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return;
    const auto close = line.rfind(')');
    // A zombie counts as ended, since its entry stays until its parent reaps it. In "7 (a b) Z 1"
    // the state stands two characters after the last parenthesis.
    if (close == std::string::npos || line.substr(close + 2, 1) == "Z") return;
    usleep(10000);
  }
}

int openDescriptorCount() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(folder);
  return count - 1;  // the listing's own descriptor
}

std::string standInRunner(const std::string& folder, const std::string& scenario) {
  const std::string path = folder + "/" + scenario;
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // can be run.
  std::ofstream(path) << "#!/bin/sh\nexec '" QUILLANTRA_STAND_IN_RUNNER "' --scenario '" << scenario
                      << "' \"$@\"\n";
  // A runner may run as another user than the test: it must reach and run its program.
  chmod(folder.c_str(), 0755);
  chmod(path.c_str(), 0755);
  return path;
}

}  // namespace quillantra::testing
