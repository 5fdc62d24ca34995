// SPDX-License-Identifier: MIT
#include "shortcut_file.h"

#include <QSettings>
#include <QUrl>

#include "quillantra-qt/shortcut_recorder.h"

namespace quillantra::manager {

namespace {

// Keeps an in-memory map from plugin identifier to key sequence in step with one group of an INI
// file. The constructor decodes and checks the stored entries, and the lookups then use the map
// alone. A change goes into the map first, after which write() replaces the whole group from it.
// Without a path, reading and writing are skipped and only the map remains.
constexpr char kGroup[] = "shortcuts";

// Identifiers may hold any character; the settings format's keys may not.
QString keyOf(const std::string& id) {
  // QSettings takes a slash in a key as a group separator, so "a/b" is stored as "a%2Fb"; the
  // constructor reverses this.
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id)));
}

}  // namespace

std::optional<std::string> ShortcutFile::besideRecordFile(const std::string& recordFile) {
  if (recordFile.empty()) return std::nullopt;
  const auto slash = recordFile.rfind('/');
  // "x.json" gives ".", and "/x.json" gives an empty folder, so that the slash added below makes a
  // path in the root.
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string()
                                                        : recordFile.substr(0, slash);
  return folder + "/quillantra-plugin-manager.ini";
}

ShortcutFile::ShortcutFile(std::optional<std::string> path) : path_(std::move(path)) {
  if (!path_) return;
  QSettings settings(QString::fromStdString(*path_), QSettings::IniFormat);
  settings.beginGroup(QString::fromLatin1(kGroup));
  for (const QString& key : settings.childKeys()) {
    const std::string id = QUrl::fromPercentEncoding(key.toLatin1()).toStdString();
    const QKeySequence keys(settings.value(key).toString(), QKeySequence::PortableText);
    // takenBy() sees only the entries accepted so far, so of two plugins with equal keys the first
    // in childKeys() order keeps them.
    const auto refusal = ShortcutRecorder::refusal(keys, [&](const QKeySequence& k) {
      const auto other = takenBy(PluginIdentifier(id), k);
      return other ? std::optional<QString>(QString::fromStdString(other->rawValue()))
                   : std::nullopt;
    });
    if (keys.isEmpty() || refusal) {
      dropped_ << QString::fromStdString(id);
      continue;
    }
    shortcuts_[id] = keys;
  }
  settings.endGroup();
  // Dropped entries never reached the map, so rewriting the group from it removes them.
  if (!dropped_.isEmpty()) (void)write();
}

QKeySequence ShortcutFile::shortcut(const PluginIdentifier& id) const {
  const auto found = shortcuts_.find(id.rawValue());
  return found == shortcuts_.end() ? QKeySequence() : found->second;
}

std::optional<QString> ShortcutFile::setShortcut(const PluginIdentifier& id,
                                                 const QKeySequence& keys) {
  if (keys.isEmpty()) {
    shortcuts_.erase(id.rawValue());
  } else {
    // Nothing is checked here; a clashing sequence is stored as given and meets the constructor's
    // check at the next read.
    shortcuts_[id.rawValue()] = keys;
  }
  return write();
}

std::optional<PluginIdentifier> ShortcutFile::takenBy(const PluginIdentifier& id,
                                                      const QKeySequence& keys) const {
  if (keys.isEmpty()) return std::nullopt;
  for (const auto& [other, shortcut] : shortcuts_) {
    if (other != id.rawValue() && shortcut == keys) return PluginIdentifier(other);
  }
  return std::nullopt;
}

std::optional<QString> ShortcutFile::write() const {
  if (!path_) return std::nullopt;
  const QString path = QString::fromStdString(*path_);
  QSettings settings(path, QSettings::IniFormat);
  // setValue() alone would leave the entries of erased plugins behind. The removal precedes
  // beginGroup() because key names are relative to the open group.
  settings.remove(QString::fromLatin1(kGroup));
  settings.beginGroup(QString::fromLatin1(kGroup));
  for (const auto& [id, keys] : shortcuts_) {
    settings.setValue(keyOf(id), keys.toString(QKeySequence::PortableText));
  }
  settings.endGroup();
  // Flushes now, so that status() reflects the actual write.
  settings.sync();
  if (settings.status() == QSettings::NoError) return std::nullopt;
  return path + QStringLiteral(": the shortcuts could not be saved");
}

}  // namespace quillantra::manager
