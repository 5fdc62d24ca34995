// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "quillantra/base/internal/try.h"
#include "quillantra/decoding/internal/json_text.h"
#include "quillantra/files/file_error.h"
#include "quillantra/host/internal/atomic_file.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/plugin_provenance.h"
#include "quillantra/plugin/plugin.h"

namespace quillantra {

namespace {

// Installs a plugin from a folder or a package file into a user folder. The source is read into
// memory, and a package is verified, before its name is checked against built-in and installed
// plugins. The files then go into a hidden temporary folder beside the target, are loaded and
// digested again from disk, and only after that is the folder renamed into place. A plugin being
// replaced moves to the trash just before that rename and is moved back if the rename fails.
PackageError fileSystemError(const std::string& path, const std::string& what, int error) {
  return PackageError{PackageError::Kind::fileSystem,
                      path + ": cannot " + what + ": " + errorNumberText(error)};
}

std::string joined(const std::string& folder, const std::string& name) {
  return (folder.ends_with('/') ? folder : folder + "/") + name;
}

// The folder name of a new plugin: its name, made a plain, visible file name.
std::string folderNameFor(const std::string& pluginName) {
  // At most 200 bytes, which leaves room below the usual 255-byte limit for the prefix added here
  // or a number added in the trash.
  std::string name = pluginName.substr(0, 200);
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  // A leading dot would make loading skip the folder, so ".foo" becomes "plugin.foo" and an empty
  // name "plugin".
  if (name.empty() || name.starts_with('.')) name.insert(0, "plugin");
  return name;
}

// The user folder's plugin of that name, found by loading its sub-folders.
std::optional<std::string> installedFolderOf(const std::string& userFolder,
                                             const std::string& pluginName) {
  DIR* dir = ::opendir(userFolder.c_str());
  // A user folder that cannot be opened counts as holding no plugin; it may not exist yet, and
  // installPlugin makes it later.
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Leaves out the trash and temporary folders, whose plugins are not installed.
    if (!name.starts_with('.')) names.push_back(name);
  }
  ::closedir(dir);
  // The same byte order as in loadFolder, so that the last match here is the folder in use there.
  std::sort(names.begin(), names.end());
  std::optional<std::string> found;
  for (const auto& name : names) {
    const std::string path = joined(userFolder, name);
    struct stat info {};
    // lstat does not follow links, so a link to a plugin folder is never the one found and
    // replaced.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    auto plugin = Plugin::load(Folder::atPath(path));
    // The last one wins, as when the folder is loaded.
    if (plugin && plugin->name() == pluginName) found = path;
  }
  return found;
}

// The temporary folder and the files written into it, removed unless kept.
class Unpacked {
 public:
  explicit Unpacked(std::string path) : path_(std::move(path)) {}
  Unpacked(const Unpacked&) = delete;
  Unpacked& operator=(const Unpacked&) = delete;
  ~Unpacked() {
    if (kept_) return;
    for (const auto& name : written_) ::unlink(joined(path_, name).c_str());
    ::rmdir(path_.c_str());
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  void wrote(const std::string& name) { written_.push_back(name); }
  // To be called once the folder has its final name; after that, the clean-up has nothing to do
  // under the old path.
  void keep() { kept_ = true; }

 private:
  std::string path_;
  std::vector<std::string> written_;
  bool kept_ = false;
};

std::expected<void, PackageError> writeFile(int folderFd, const std::string& folder,
                                            const PluginFile& file) {
  const std::string path = joined(folder, file.name);
  // O_EXCL makes a second file of the same name fail instead of overwriting the first, also where
  // the file system treats two names differing in case as one.
  const int fd = ::openat(folderFd, file.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(fileSystemError(path, "create it", errno));
  bool ok = writeWhole(fd, file.content);
  // The times last, as writing sets them.
  const struct timespec times[2] = {
      {static_cast<time_t>(file.modified.seconds), static_cast<long>(file.modified.nanoseconds)},
      {static_cast<time_t>(file.modified.seconds), static_cast<long>(file.modified.nanoseconds)}};
  // Stops at the first step that fails, so errno still belongs to that step when it is saved
  // below, before close can change it.
  ok = ok && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
  int error = errno;
  // Some file systems report a failed write only at close, so its result counts too, but it does
  // not hide an earlier error.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) return std::unexpected(fileSystemError(path, "write it", error));
  return {};
}

// Moves the folder into the trash folder beside it, under its own name or the first free
// "NAME 2", "NAME 3"...; gives where it went.
std::expected<std::string, PackageError> moveToTrash(const std::string& userFolder,
                                                     const std::string& folder) {
  const std::string trash = joined(userFolder, ".trash");
  // A trash folder left by an earlier replacement is used again. Its leading dot keeps loading
  // from taking it for a plugin.
  if (::mkdir(trash.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(fileSystemError(trash, "make the folder", errno));
  }
  const std::string name = folder.substr(folder.rfind('/') + 1);
  std::string target = joined(trash, name);
  struct stat info {};
  // Ends when lstat finds nothing: with "foo" and "foo 2" in the trash, the target is "foo 3". As
  // lstat does not follow links, a dangling link also counts as a taken name.
  for (int n = 2; ::lstat(target.c_str(), &info) == 0; ++n) {
    target = joined(trash, name + " " + std::to_string(n));
  }
  if (::rename(folder.c_str(), target.c_str()) != 0) {
    return std::unexpected(fileSystemError(folder, "move it into " + trash, errno));
  }
  return target;
}

// What both kinds of source become, so that installPlugin treats a folder and a package alike from
// here on.
struct Source {
  PluginPackage package;
  PackageSigner signer;
};

std::expected<Source, PackageError> readSource(const std::string& source,
                                               const TrustedKeys& trusted) {
  struct stat info {};
  // stat follows links, so a link to a folder is read as a folder. Any other source, a missing one
  // included, goes to the package reader, which reports the error.
  if (::stat(source.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    auto plugin = Plugin::load(Folder::atPath(source));
    if (!plugin) {
      return std::unexpected(
          PackageError{PackageError::Kind::notAPlugin, source + ": " + plugin.error().describe()});
    }
    std::vector<PluginFile> files = QUILLANTRA_TRY(readPluginFiles(source));
    // A folder brings no index, so one is made from the files just read. The later digest check
    // then compares the installed copy with what was read here, even if the source changes
    // meanwhile.
    PackageIndex index{plugin->name(), plugin->manifest().version().string(), fingerprintOf(files),
                       contentDigest(files), std::nullopt};
    return Source{PluginPackage{std::move(index), std::move(files)}, PackageSigner{}};
  }
  PluginPackage package = QUILLANTRA_TRY(readPluginPackageFile(source));
  // Runs before the package is given out, so a package that fails verification ends the
  // installation before anything is written.
  PackageSigner signer = QUILLANTRA_TRY(verifyPluginPackage(package, trusted));
  return Source{std::move(package), std::move(signer)};
}

}  // namespace

// Leaves out warning, which a caller has to show itself.
std::vector<std::string> InstallResult::lines() const {
  std::vector<std::string> out;
  out.push_back("installed " + name + " in " + folder);
  out.push_back(signer.describe());
  out.push_back("content digest " + contentDigest);
  out.push_back(fingerprintKept
                    ? "the fingerprint is the author's"
                    : "the fingerprint differs from the author's, as this file system did not keep "
                      "the modification times; the content is verified");
  if (replacedInto) out.push_back("the plugin it replaced is in " + *replacedInto);
  return out;
}

std::expected<std::string, PackageError> pluginNameToInstall(const std::string& source) {
  // Reads the whole source as an installation would, but with no trusted keys, and writes nothing.
  auto read = readSource(source, TrustedKeys{});
  if (!read) return std::unexpected(std::move(read).error());
  return read->package.index.name;
}

std::expected<InstallResult, PackageError> installPlugin(const std::string& source,
                                                         const InstallOptions& options) {
  const Source read = QUILLANTRA_TRY(readSource(source, options.trusted));
  const PluginPackage& package = read.package;
  const std::string& name = package.index.name;

  // Compares names, and replace does not lift the refusal: a user plugin loaded later would
  // otherwise take the built-in one's place.
  for (const auto& plugin : loadPluginFolders(options.builtInFolders, {}).plugins) {
    if (plugin.plugin().name() == name) {
      return std::unexpected(PackageError{
          PackageError::Kind::builtInName,
          jsonQuoted(name) + " is the name of a built-in plugin; nothing was installed"});
    }
  }
  const auto existing = installedFolderOf(options.userFolder, name);
  if (existing && !options.replace) {
    return std::unexpected(PackageError{
        PackageError::Kind::alreadyInstalled,
        jsonQuoted(name) + " is installed already in " + *existing + "; nothing was installed"});
  }
  // A replaced plugin's folder keeps its path, even if its name differs from what folderNameFor
  // would give.
  const std::string target = existing ? *existing : joined(options.userFolder, folderNameFor(name));
  struct stat info {};
  // The name can be taken by a folder whose plugin has another name or does not load, or by a
  // plain file. Such an entry is left alone, even with replace set.
  if (!existing && ::lstat(target.c_str(), &info) == 0) {
    return std::unexpected(
        PackageError{PackageError::Kind::fileSystem,
                     target + ": exists already and is not that plugin; nothing was installed"});
  }
  // Makes only the last folder of the path; if its parent is missing, mkdir fails and the error is
  // reported.
  if (::stat(options.userFolder.c_str(), &info) != 0 &&
      (errno != ENOENT || ::mkdir(options.userFolder.c_str(), 0755) != 0)) {
    return std::unexpected(fileSystemError(options.userFolder, "make the folder", errno));
  }

  // Inside the user folder, so that the final rename stays on one file system, and with a leading
  // dot, so that a host loading meanwhile skips the unfinished plugin.
  std::string pattern = joined(options.userFolder, ".install-XXXXXX");
  // mkdtemp replaces the X's in place, so from here on pattern holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected(fileSystemError(pattern, "make the folder", errno));
  }
  // From here until keep(), each return runs the destructor's clean-up.
  Unpacked unpacked(pattern);
  // mkdtemp gives the folder mode 0700, which would keep other users from reading the installed
  // plugin.
  if (::chmod(pattern.c_str(), 0755) != 0) {
    return std::unexpected(fileSystemError(pattern, "set its mode", errno));
  }
  {
    const int folderFd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return std::unexpected(fileSystemError(pattern, "open it", errno));
    for (const auto& file : package.files) {
      auto written = writeFile(folderFd, pattern, file);
      if (written) unpacked.wrote(file.name);
      if (!written) {
        ::close(folderFd);
        return std::unexpected(std::move(written).error());
      }
    }
    (void)::fsync(folderFd);
    ::close(folderFd);
  }

  // What is on disk now is what is installed: it must load as the named plugin and hold the
  // packaged content.
  auto plugin = Plugin::load(Folder::atPath(pattern));
  // Loading can settle on a name other than the one in the index; installing under that name would
  // get round the two name checks above.
  if (!plugin || plugin->name() != name) {
    return std::unexpected(
        PackageError{PackageError::Kind::notAPlugin,
                     plugin ? "the unpacked plugin is named " + jsonQuoted(plugin->name())
                            : "the unpacked plugin does not load: " + plugin.error().describe()});
  }
  const std::string digest = contentDigest(QUILLANTRA_TRY(readPluginFiles(pattern)));
  if (digest != package.index.contentDigest) {
    return std::unexpected(PackageError{PackageError::Kind::indexMismatch,
                                        "the unpacked files have the content digest " + digest +
                                            ", the package names " + package.index.contentDigest});
  }

  InstallResult result;
  result.name = name;
  result.folder = target;
  result.signer = read.signer;
  result.contentDigest = digest;
  // The fingerprint covers the modification times, which a file system may store more coarsely. A
  // difference is therefore only reported, whereas a differing content digest stops the
  // installation.
  result.fingerprintKept = plugin->checksum().value() == package.index.fingerprint;
  // Left until the new files have passed their checks; it has to precede the rename, which cannot
  // replace a folder that is not empty.
  if (existing) {
    result.replacedInto = QUILLANTRA_TRY(moveToTrash(options.userFolder, *existing));
  }
  if (::rename(pattern.c_str(), target.c_str()) != 0) {
    // Saved first, since moving the old plugin back may change errno.
    const int error = errno;
    if (result.replacedInto) (void)::rename(result.replacedInto->c_str(), existing->c_str());
    return std::unexpected(fileSystemError(pattern, "rename it to " + target, error));
  }
  unpacked.keep();
  // Syncing the parent folder writes the rename itself to disk. The plugin is already in place, so
  // a failure here is ignored.
  if (const int dir = ::open(options.userFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  // The installation stands even if its origin cannot be recorded, so this failure becomes a
  // warning and not an error.
  if (auto recorded =
          recordProvenance(options.userFolder, name,
                           PluginProvenance{result.signer, digest, plugin->checksum().value()});
      !recorded) {
    result.warning = recorded.error().describe();
  }
  return result;
}

}  // namespace quillantra
