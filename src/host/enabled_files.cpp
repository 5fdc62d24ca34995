// SPDX-License-Identifier: MIT
#include "quillantra/host/enabled_files.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "quillantra/base/internal/try.h"
#include "quillantra/checksum/internal/checksum_file_loading.h"
#include "quillantra/files/internal/file_reading.h"
#include "quillantra/host/internal/atomic_file.h"
#include "quillantra/host/plugin_files.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

namespace {

// Keeps a side file of each plugin's file digests and times, and compares it with the folder as it
// is now. Reading goes through readEnabledFiles and entriesOf, which treat damaged input as absent
// entries. Writing goes through updateEnabledFiles, which merges old and fresh entries, drops
// those whose checksum matches no record, and replaces the file atomically. keepEnabledFilesInStep
// gathers the fresh entries for it, and changesSinceEnabled hands a stored entry and a new reading
// of the folder to fileChanges.
constexpr std::size_t kMaxSideFileBytes = 64 * 1024 * 1024;

// A missing key and a value of another type both give an empty string, so get() is never asked to
// convert a wrong type, which would throw.
std::string stringField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::map<std::string, EnabledFiles> entriesOf(const nlohmann::json& file) {
  std::map<std::string, EnabledFiles> entries;
  if (!file.is_object()) return entries;
  for (const auto& [name, value] : file.items()) {
    if (!value.is_object()) continue;
    EnabledFiles entry{stringField(value, "checksum"), {}};
    const auto files = value.find("files");
    if (entry.checksum.empty() || files == value.end() || !files->is_array()) continue;
    bool valid = true;
    for (const auto& item : *files) {
      // One item that is no object discards the plugin's entire entry, since a shortened list
      // would later show the lost files as added. An object lacking a field is kept with that
      // field empty.
      if (!item.is_object()) {
        valid = false;
        break;
      }
      entry.files.push_back(EnabledFiles::File{stringField(item, "name"),
                                               stringField(item, "contentDigest"),
                                               stringField(item, "time")});
    }
    if (valid) entries.emplace(name, std::move(entry));
  }
  return entries;
}

nlohmann::ordered_json jsonOf(const EnabledFiles& entry) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const auto& file : entry.files) {
    files.push_back(
        {{"name", file.name}, {"contentDigest", file.contentDigest}, {"time", file.time}});
  }
  // Each inner pair begins with a string, so the library builds an object, not an array;
  // ordered_json keeps checksum ahead of files.
  return {{"checksum", entry.checksum}, {"files", std::move(files)}};
}

}  // namespace

std::string enabledFilesPath(const std::string& recordFilePath) {
  // Without the ".json" ending the whole path is the base: "records" gives "records.files.json".
  const std::string base = recordFilePath.ends_with(".json")
                               ? recordFilePath.substr(0, recordFilePath.size() - 5)
                               : recordFilePath;
  return base + ".files.json";
}

std::expected<EnabledFiles, PackageError> enabledFilesOf(const std::string& folder) {
  const std::vector<PluginFile> files = QUILLANTRA_TRY(readPluginFiles(folder));
  // The fingerprint and the values of each file come from the same reading, so they belong
  // together.
  EnabledFiles entry{fingerprintOf(files), {}};
  for (const auto& file : files) {
    entry.files.push_back(
        EnabledFiles::File{file.name, fileContentDigest(file.content),
                           modificationTimeText(file.modified.secondsSince1970())});
  }
  return entry;
}

std::map<std::string, EnabledFiles> readEnabledFiles(const std::string& recordFilePath) {
  auto text = readWholeFile(enabledFilesPath(recordFilePath));
  if (!text || text->size() > kMaxSideFileBytes) return {};
  // With exceptions turned off, malformed text yields a discarded value, which is no object and so
  // gives no entries.
  return entriesOf(nlohmann::json::parse(*text, nullptr, false));
}

std::expected<void, PackageError> updateEnabledFiles(
    const std::string& recordFilePath, const std::vector<InstalledPlugin>& records,
    const std::map<std::string, EnabledFiles>& fresh) {
  std::map<std::string, std::string> recorded;
  for (const auto& record : records) {
    // The last record wins for a repeated id. Keys are in NFC, so an id written composed in one
    // place and decomposed in another still meets its record.
    recorded.insert_or_assign(nfc(record.id().rawValue()), record.checksum().value());
  }
  const auto current = [&](const std::string& name, const EnabledFiles& entry) {
    const auto found = recorded.find(nfc(name));
    return found != recorded.end() && found->second == entry.checksum;
  };
  std::map<std::string, EnabledFiles> kept;
  for (auto& [name, entry] : readEnabledFiles(recordFilePath)) {
    if (current(name, entry)) kept.emplace(name, std::move(entry));
  }
  // Fresh entries come second so that they replace a kept one of the same name.
  for (const auto& [name, entry] : fresh) {
    if (current(name, entry)) kept.insert_or_assign(name, entry);
  }
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  for (const auto& [name, entry] : kept) file[name] = jsonOf(entry);
  // The replace handler writes U+FFFD for invalid UTF-8, where the default would throw, for
  // instance on a file name in another encoding.
  return replaceFileAtomically(
      enabledFilesPath(recordFilePath),
      file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

std::expected<void, PackageError> keepEnabledFilesInStep(
    const std::string& recordFilePath, const std::vector<InstalledPlugin>& records,
    const PluginFolders& folders) {
  const auto held = readEnabledFiles(recordFilePath);
  std::map<std::string, EnabledFiles> fresh;
  for (const auto& record : records) {
    const std::string name = record.id().rawValue();
    if (const auto found = held.find(name);
        found != held.end() && found->second.checksum == record.checksum().value()) {
      continue;
    }
    // The plugin as loaded, when the record holds its current checksum; the last one wins, as
    // in the store.
    std::optional<std::string> folder;
    // No break at a match: a later plugin with the same id overrides an earlier one, and if its
    // checksum differs from the record's, it empties folder again.
    for (std::size_t i = 0; i < folders.plugins.size() && i < folders.folderPaths.size(); ++i) {
      if (folders.plugins[i].id() == record.id()) {
        folder = folders.plugins[i].plugin().checksum() == record.checksum()
                     ? std::optional<std::string>(folders.folderPaths[i])
                     : std::nullopt;
      }
    }
    if (!folder) continue;
    // A folder changed since it was loaded has another checksum, and is left out below.
    if (auto files = enabledFilesOf(*folder)) fresh.insert_or_assign(name, std::move(*files));
  }
  // Called even with nothing fresh, so that entries whose records are gone or changed are dropped.
  return updateEnabledFiles(recordFilePath, records, fresh);
}

std::vector<FileChange> changesSinceEnabled(const std::map<std::string, EnabledFiles>& entries,
                                            const PluginState& state,
                                            const PluginFolders& folders) {
  const auto* installed = std::get_if<PluginState::Installed>(&state.state());
  if (installed == nullptr || installed->checksum == state.plugin().checksum()) return {};
  const auto then = entries.find(state.id().rawValue());
  // The entry must describe the very state that was enabled; otherwise the comparison would start
  // from other files.
  if (then == entries.end() || then->second.checksum != installed->checksum.value()) return {};
  const auto folder = folders.folderInUse(state.id());
  if (!folder) return {};
  auto now = enabledFilesOf(*folder);
  if (!now) return {};
  return fileChanges(then->second, *now);
}

std::vector<FileChange> fileChanges(const EnabledFiles& then, const EnabledFiles& now) {
  // The maps point into then and now instead of copying the files. A repeated name keeps its first
  // entry, since emplace does not overwrite.
  std::map<std::string, const EnabledFiles::File*> before;
  std::map<std::string, const EnabledFiles::File*> after;
  for (const auto& file : then.files) before.emplace(file.name, &file);
  for (const auto& file : now.files) after.emplace(file.name, &file);
  std::vector<FileChange> changes;
  // Content is compared before time, so an edited file with a new time is listed once, as
  // contentChanged. Equal digests with times "1" and "2" give onlyTouched.
  for (const auto& [name, file] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      changes.push_back(FileChange{name, FileChange::Kind::removed});
    } else if (found->second->contentDigest != file->contentDigest) {
      changes.push_back(FileChange{name, FileChange::Kind::contentChanged});
    } else if (found->second->time != file->time) {
      changes.push_back(FileChange{name, FileChange::Kind::onlyTouched});
    }
  }
  for (const auto& [name, file] : after) {
    if (!before.contains(name)) changes.push_back(FileChange{name, FileChange::Kind::added});
  }
  // The maps run in byte order; this brings the names into textCompare order. Being stable, it
  // leaves names that compare equal as they were pushed, added files last.
  std::stable_sort(changes.begin(), changes.end(), [](const FileChange& a, const FileChange& b) {
    return textCompare(a.filename, b.filename) < 0;
  });
  return changes;
}

}  // namespace quillantra
