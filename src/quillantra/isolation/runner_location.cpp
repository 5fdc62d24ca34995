// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/runner_location.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quillantra {
namespace {

// Finds the runner program by trying places in a fixed order and returning the first that holds an
// executable regular file. A path named by the host is final: if it fails, nothing else is tried.
// Otherwise the search goes from places relative to this code's own binary to the configured
// install path, and a failure lists each place tried.
bool executable(const std::string& path) {
  std::error_code error;
  // A folder can pass the X_OK test too, so the file type is checked as well.
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// The folder of the binary (shared library or program) that holds this code.
std::optional<std::filesystem::path> ownFolder() {
  Dl_info info{};
  // The address of a function in this binary leads dladdr to the file it was loaded from.
  if (dladdr(reinterpret_cast<void*>(&findRunner), &info) == 0 || !info.dli_fname) return {};
  std::error_code error;
  // Resolves symbolic links, so the relative places below start from the binary's real folder.
  auto path = std::filesystem::canonical(info.dli_fname, error);
  if (error) return {};
  return path.parent_path();
}

}  // namespace

std::expected<std::string, std::string> findRunner(const std::optional<std::string>& hostPath) {
  if (hostPath) {
    if (executable(*hostPath)) return *hostPath;
    return std::unexpected("no executable runner at " + *hostPath);
  }
#ifdef QUILLANTRA_READ_TEST_RUNNER
  // Only a build with tests reads this: its tests name the runner they built.
  if (const char* testRunner = std::getenv("QUILLANTRA_TEST_RUNNER"); testRunner && *testRunner) {
    if (executable(testRunner)) return std::string(testRunner);
    return std::unexpected(std::string("no executable runner at ") + testRunner +
                           " (QUILLANTRA_TEST_RUNNER)");
  }
#endif
  std::vector<std::string> candidates;
  // Without a known folder only the installed path is left to try.
  if (const auto folder = ownFolder()) {
    candidates.push_back((*folder / QUILLANTRA_RUNNER_FROM_LIBDIR).lexically_normal().string());
    candidates.push_back((*folder / QUILLANTRA_RUNNER_FROM_BINDIR).lexically_normal().string());
  }
  candidates.push_back(QUILLANTRA_RUNNER_INSTALLED);
  std::string tried;
  for (const std::string& candidate : candidates) {
    if (executable(candidate)) return candidate;
    tried += (tried.empty() ? "" : ", ") + candidate;
  }
  return std::unexpected("no executable runner found (looked at " + tried + ")");
}

}  // namespace quillantra
