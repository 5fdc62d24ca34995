// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>

#include "quillantra/plugin/plugin_identifier.h"

namespace quillantra::manager {

// The shortcuts recorded in the manager, one per plugin, kept in a settings file of the
// manager's own (an INI file, so that a person can read it) or, without a file, for as long as
// the window is open. Read once when opened; every change is written at once.
class ShortcutFile {
 public:
  // The file for the record file at `recordFile`: "quillantra-plugin-manager.ini" in its folder;
  // none for no record file.
  [[nodiscard]] static std::optional<std::string> besideRecordFile(const std::string& recordFile);

  // The shortcuts in `path` (none yet when it does not exist); without a path, none kept on
  // disk. A stored shortcut that may not be one (several combinations, Esc, a key without Ctrl,
  // Alt or Meta, one that an earlier plugin of the file has) is dropped from the file, and its
  // plugin named in dropped().
  explicit ShortcutFile(std::optional<std::string> path);

  // The plugin's shortcut; an empty sequence for none.
  [[nodiscard]] QKeySequence shortcut(const PluginIdentifier& id) const;
  // Sets (or, empty, removes) the plugin's shortcut and writes the file; the error line when it
  // could not be written, the shortcut then kept for this window only.
  [[nodiscard]] std::optional<QString> setShortcut(const PluginIdentifier& id,
                                                   const QKeySequence& keys);
  // The plugin other than `id` that has `keys`; none when no other has.
  [[nodiscard]] std::optional<PluginIdentifier> takenBy(const PluginIdentifier& id,
                                                        const QKeySequence& keys) const;
  // The identifiers of the plugins whose stored shortcuts were dropped when the file was read.
  [[nodiscard]] const QStringList& dropped() const { return dropped_; }

 private:
  [[nodiscard]] std::optional<QString> write() const;

  std::optional<std::string> path_;
  std::map<std::string, QKeySequence> shortcuts_;
  QStringList dropped_;
};

}  // namespace quillantra::manager
