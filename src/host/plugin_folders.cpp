// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_folders.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "quillantra/host/internal/plugin_folder_loading.h"
#include "quillantra/pathutils/folder.h"
#include "quillantra/plugin/plugin.h"

namespace quillantra {

namespace {

// Runs work(0) … work(count - 1) on up to `threads` threads, the caller's among them; the first
// exception thrown by any of them is thrown here once all are done.
void forEachIndex(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& work) {
  // Hands out the indexes: each thread takes the next one by fetch_add, so no index is run twice
  // and a slow folder holds up only its own thread.
  std::atomic<std::size_t> next = 0;
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto run = [&] {
    // An exception leaving a thread's function would end the process, so each is caught here and
    // carried to the caller.
    try {
      for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
    } catch (...) {
      next = count;  // the others stop at their next folder
      const std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  // A helper for every few folders at most: starting a thread costs more than a small folder.
  const std::size_t helpers = std::min<std::size_t>(threads > 0 ? threads - 1 : 0, count / 8);
  std::vector<std::thread> started;
  // Reserved outside the try, so that starting a helper never has to grow the vector while others
  // run.
  started.reserve(helpers);
  try {
    for (std::size_t h = 0; h < helpers; ++h) started.emplace_back(run);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and the caller share the folders.
  }
  run();
  // Must come before the rethrow: run refers to locals of this function, and destroying a thread
  // not yet joined ends the process.
  for (auto& thread : started) thread.join();
  if (failure) std::rethrow_exception(failure);
}

void loadFolder(const std::string& parent, PluginType type, PluginFolders& out,
                const PluginFolderLoading& loading) {
  // Announced before the listing, so that a watch set up by the hook misses no change made after
  // it.
  if (loading.beforeReading) loading.beforeReading(parent);
  std::error_code error;
  std::filesystem::directory_iterator entries(parent, error);
  if (error) {
    out.errors.push_back(parent + ": cannot list folder: " + error.message());
    out.allListed = false;
    return;
  }
  std::vector<std::string> names;
  for (const auto end = std::filesystem::directory_iterator(); entries != end;
       entries.increment(error)) {
    if (error) break;
    std::error_code typeError;
    // Follows links, so a link to a folder is loaded as a plugin folder. An entry whose type
    // cannot be read is skipped without an error line.
    if (!entries->is_directory(typeError)) continue;
    const std::string name = entries->path().filename().string();
    if (name.starts_with('.')) continue;
    names.push_back(name);
  }
  // A failed increment turns the iterator into the end one, so the loop can stop without reaching
  // its own check. Names gathered until then are dropped and none of this parent's plugins is
  // loaded.
  if (error) {
    out.errors.push_back(parent + ": cannot list folder: " + error.message());
    out.allListed = false;
    return;
  }
  std::sort(names.begin(), names.end());
  const std::string base = parent.ends_with('/') ? parent : parent + "/";
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const auto& name : names) paths.push_back(base + name);
  // One slot for each path: the threads write to different elements and need no lock, and the
  // results keep the order of the names whichever thread finishes first.
  std::vector<std::optional<std::expected<Plugin, PluginLoadError>>> loaded(paths.size());
  forEachIndex(paths.size(), loading.threads, [&](std::size_t i) {
    if (loading.beforeReading) loading.beforeReading(paths[i]);
    loaded[i] = Plugin::load(Folder::atPath(paths[i]));
    if (!*loaded[i] && loading.afterFailure) loading.afterFailure(paths[i]);
  });
  // Runs on the caller's thread after all loading is done, so out needs no lock. A failed plugin
  // adds only an error line, and allListed stays as it was.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto& plugin = *loaded[i];
    if (!plugin) {
      out.errors.push_back(paths[i] + ": " + plugin.error().describe());
      continue;
    }
    out.plugins.emplace_back(std::move(*plugin), type);
    // Pushed together with the plugin, since folderInUse and shadowedFolders pair the two vectors
    // by index.
    out.folderPaths.push_back(std::move(paths[i]));
  }
}

void addFoldersBelow(const std::string& folder, bool pluginLevel, std::vector<std::string>& out) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // A folder that cannot be listed adds nothing below it, and no error is reported.
  if (error) return;
  for (const auto end = std::filesystem::directory_iterator(); entries != end;
       entries.increment(error)) {
    if (error) return;
    // The entry's own type: a link to a folder is not followed.
    std::error_code typeError;
    if (!entries->is_directory(typeError) || entries->is_symlink(typeError)) continue;
    const std::string name = entries->path().filename().string();
    if (pluginLevel && name.starts_with('.')) continue;
    out.push_back(entries->path().string());
    // The argument refers to an element of out, which moves when out grows. The callee must
    // therefore use folder only before its first push_back, as it does when opening the iterator.
    // Passing false keeps hidden folders inside a plugin.
    addFoldersBelow(out.back(), false, out);
  }
}

}  // namespace

std::vector<std::string> pluginFolderTree(const std::vector<std::string>& folders) {
  std::vector<std::string> tree;
  for (const auto& folder : folders) {
    std::string path = folder;
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    // The folder itself is included even when it cannot be listed.
    tree.push_back(path);
    addFoldersBelow(path, true, tree);
  }
  return tree;
}

std::optional<std::string> PluginFolders::folderInUse(const PluginIdentifier& identifier) const {
  // Counts down to find the last match: with one identifier loaded from A, B and C, this gives C
  // and shadowedFolders gives A and B. The test runs before the decrement, so i reaches 0 without
  // wrapping.
  for (std::size_t i = plugins.size(); i-- > 0;) {
    if (plugins[i].plugin().id() == identifier && i < folderPaths.size()) return folderPaths[i];
  }
  return std::nullopt;
}

std::vector<std::string> PluginFolders::shadowedFolders(const PluginIdentifier& identifier) const {
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < plugins.size() && i < folderPaths.size(); ++i) {
    if (plugins[i].plugin().id() == identifier) folders.push_back(folderPaths[i]);
  }
  if (!folders.empty()) folders.pop_back();  // the one in use
  return folders;
}

PluginFolders loadPluginFolders(const std::vector<std::string>& builtInFolders,
                                const std::vector<std::string>& userFolders,
                                const PluginFolderLoading& loading) {
  PluginFolders out;
  // Built-in folders go first because the later of two plugins with the same identifier wins.
  for (const auto& folder : builtInFolders) loadFolder(folder, PluginType::builtIn, out, loading);
  for (const auto& folder : userFolders) {
    loadFolder(folder, PluginType::userInstalled, out, loading);
  }
  return out;
}

PluginFolders loadPluginFolders(const std::vector<std::string>& builtInFolders,
                                const std::vector<std::string>& userFolders) {
  return loadPluginFolders(builtInFolders, userFolders, PluginFolderLoading{});
}

std::vector<std::string> foldersBelow(const std::string& folder) {
  std::vector<std::string> below;
  // With pluginLevel false, hidden folders directly below are included too; the folder itself is
  // not.
  addFoldersBelow(folder, false, below);
  return below;
}

}  // namespace quillantra
