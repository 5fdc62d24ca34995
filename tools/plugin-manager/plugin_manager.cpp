// SPDX-License-Identifier: MIT
#include "plugin_manager.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quillantra-qt/consent_dialog.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra/host/enabled_files.h"
#include "quillantra/host/plugin_detail_lines.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/plugin_uninstall.h"
#include "quillantra/host/record_file.h"
#include "quillantra/presentation/localized_strings.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/store/plugin_store.h"
#include "quillantra/text/unicode_text.h"

namespace quillantra::manager {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// One view model per state, grouped and sorted by title; equal titles in identifier order, so
// that the list does not reorder between rebuilds.
PluginOverviewViewModel overviewOf(const PluginStore& store) {
  auto states = store.sorted([](const PluginState& a, const PluginState& b) {
    return std::expected<bool, std::monostate>(textCompare(a.id().rawValue(), b.id().rawValue()) <
                                               0);
  });
  std::vector<PluginViewModel> models;
  if (states) {
    models.reserve(states->size());
    for (const auto& state : *states) models.push_back(PluginViewModel::from(state));
  }
  return PluginOverviewViewModel(std::move(models), byTitle);
}

bool askToUninstall(QWidget* parent, const PluginViewModel& plugin) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setText(qt(formatWithObject(
      localizedString("Uninstall \u201C%@\u201D?", "Question before a plugin is uninstalled"),
      plugin.title())));
  box.setInformativeText(qt(
      localizedString("Its folder is moved into the .trash folder beside it; nothing is deleted.",
                      "Explanation of uninstalling a plugin")));
  auto* uninstall =
      box.addButton(qt(localizedString("Uninstall", "Quillantra.plugin.uninstallButton title")),
                    QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == static_cast<QAbstractButton*>(uninstall);
}

}  // namespace

// The store of the moment, the handler of the screen's buttons and the store's delegate. The
// screen keeps this one object while stores come and go.
class PluginManager::Catalogue final : public PluginConfigurationEventHandler,
                                       public PluginStoreDelegate {
 public:
  explicit Catalogue(PluginManager& manager) : manager_(manager) {}

  std::shared_ptr<PluginStore> store;

  void enablePlugin(const PluginIdentifier& identifier) override { manager_.enable(identifier); }
  void disablePlugin(const PluginIdentifier& identifier) override {
    if (auto s = store) s->disablePlugin(identifier);
  }
  void installPlugin(const PluginIdentifier& identifier) override {
    if (auto s = store) s->installPlugin(identifier);
  }
  void uninstallPlugin(const PluginIdentifier& identifier) override {
    manager_.uninstall(identifier);
  }
  void pluginStoreDidChange(PluginStore&) override { manager_.storeDidChange(); }

 private:
  PluginManager& manager_;
};

std::expected<std::unique_ptr<PluginManager>, std::string> PluginManager::open(
    PluginManagerOptions options) {
  std::vector<InstalledPlugin> records;
  if (!options.stateFile.empty()) {
    auto read = readRecordFile(options.stateFile);
    if (!read) return std::unexpected(read.error().describe());
    records = std::move(*read);
  }
  return std::unique_ptr<PluginManager>(new PluginManager(std::move(options), std::move(records)));
}

PluginManager::PluginManager(PluginManagerOptions options, std::vector<InstalledPlugin> records)
    : options_(std::move(options)),
      records_(std::move(records)),
      catalogue_(std::make_shared<Catalogue>(*this)),
      list_(new PluginListViewController(this)),
      messageLabel_(new QLabel(this)) {
  setObjectName(QStringLiteral("pluginManager"));
  messageLabel_->setObjectName(QStringLiteral("messageLabel"));
  messageLabel_->setWordWrap(true);
  messageLabel_->setTextFormat(Qt::PlainText);
  messageLabel_->setContentsMargins(10, 6, 10, 6);
  messageLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  messageLabel_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(list_, 1);
  layout->addWidget(messageLabel_);
  list_->setEventHandler(catalogue_);
  // Two folders of one plugin name: the detail says which one is in use.
  list_->pluginDetailViewController()->setHostLinesProvider([this](const PluginIdentifier& id) {
    QStringList lines;
    const auto inUse = folders_.folderInUse(id);
    const auto hidden = folders_.shadowedFolders(id);
    if (inUse && !hidden.empty()) {
      std::string joined;
      for (const auto& folder : hidden) joined += (joined.empty() ? "" : ", ") + folder;
      // Both folders in one pass, so that a folder's name is never read as a placeholder.
      QString line = qt(localizedString(
          "Loaded from %1$@; it hides %2$@, which holds a plugin of the same name.",
          "Host line of a plugin folder that hides another of the same plugin name: the folder "
          "in use, then the hidden ones"));
      line.replace(QStringLiteral("%1$@"), QStringLiteral("%1"))
          .replace(QStringLiteral("%2$@"), QStringLiteral("%2"));
      lines << line.arg(qt(*inUse), qt(joined));
    }
    // Who signed it and, when it needs re-enabling, which of its files changed.
    for (const auto& state : catalogue_->store->all()) {
      if (state.id() != id) continue;
      for (const auto& line : pluginDetailLines(state, folders_, options_.userFolders,
                                                options_.stateFile, std::nullopt)) {
        lines << qt(line);
      }
    }
    return lines;
  });
  // The window opens with the list ready for the arrow keys; Ctrl+F reaches the filter.
  list_->pluginTableViewController()->tableView()->setFocus();
  confirmation_ = askToUninstall;
  consent_ = askToEnable;

  // Editors save in several steps; one rebuild after the last of them.
  reloadTimer_.setSingleShot(true);
  reloadTimer_.setInterval(150);
  connect(&reloadTimer_, &QTimer::timeout, this, &PluginManager::reload);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reloadTimer_.start(); });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reloadTimer_.start(); });
  rebuild();
}

PluginManager::~PluginManager() { list_->setEventHandler(nullptr); }

void PluginManager::reload() {
  if (!options_.stateFile.empty()) {
    auto read = readRecordFile(options_.stateFile);
    if (!read) {
      // The folders are shown again, with the records last read.
      setMessage(qt(read.error().describe()));
      rebuild();
      return;
    }
    records_ = std::move(*read);
  }
  rebuild();
}

void PluginManager::rebuild() {
  folders_ = loadPluginFolders(options_.builtInFolders, options_.userFolders);
  const PluginFolders& folders = folders_;
  loadErrors_.clear();
  for (const auto& error : folders.errors) loadErrors_.push_back(qt(error));
  allListed_ = folders.allListed;
  catalogue_->store = PluginStore::make(folders.plugins, records_);
  catalogue_->store->setDelegate(catalogue_);
  setMessage(loadErrors_.join(QLatin1Char('\n')));
  showOverview();
  watchFolders();
  emit reloaded();
}

void PluginManager::showOverview() { list_->show(overviewOf(*catalogue_->store)); }

void PluginManager::storeDidChange() {
  if (!allListed_) {
    // As with the command-line tool: with a folder missing, a plugin of the same name from
    // another folder may stand in for it, and its checksum must not be recorded.
    rebuild();
    setMessage(loadErrors_.join(QLatin1Char('\n')) +
               QStringLiteral("\nnothing was changed, as not every plugin folder could be listed"));
    return;
  }
  if (!options_.stateFile.empty()) {
    // Held from reading the records to writing them back, as the command-line tool does.
    const auto lock = RecordFileLock::acquire(options_.stateFile);
    auto earlier = lock ? readRecordFile(options_.stateFile)
                        : std::expected<std::vector<InstalledPlugin>, RecordFileError>(
                              std::unexpected(lock.error()));
    if (!earlier) {
      setMessage(qt(earlier.error().describe()));
      rebuild();  // the store goes back to what the records last read say
      return;
    }
    auto records = updatedRecords(*earlier, catalogue_->store->all());
    if (auto written = writeRecordFile(options_.stateFile, records); !written) {
      records_ = std::move(*earlier);
      setMessage(qt(written.error().describe()));
      rebuild();
      return;
    }
    // Still under the lock: the side file follows the records.
    if (auto kept = keepEnabledFilesInStep(options_.stateFile, records, folders_); !kept) {
      loadErrors_.push_back(qt(kept.error().describe()));
    }
    records_ = std::move(records);
  }
  setMessage(loadErrors_.join(QLatin1Char('\n')));
  showOverview();
}

void PluginManager::enable(const PluginIdentifier& identifier) {
  const auto store = catalogue_->store;
  if (!store) return;
  for (const auto& state : store->all()) {
    if (state.id() != identifier) continue;
    const auto changes = options_.stateFile.empty()
                             ? std::vector<FileChange>()
                             : changesSinceEnabled(readEnabledFiles(options_.stateFile), state,
                                                   folders_);
    if (!consent_(this, consentText(PluginViewModel::from(state), changes))) return;
  }
  store->enablePlugin(identifier);
}

void PluginManager::uninstall(const PluginIdentifier& identifier) {
  const auto store = catalogue_->store;
  const auto states = store->all();
  const auto state = std::find_if(states.begin(), states.end(),
                                  [&](const PluginState& s) { return s.id() == identifier; });
  if (state == states.end()) return;
  if (!isDeletable(state->type())) {
    setMessage(
        qt(formatWithObject(localizedString("\u201C%@\u201D is built in and cannot be uninstalled.",
                                            "Message when a built-in plugin is to be uninstalled"),
                            state->plugin().manifest().title())));
    return;
  }
  // The folder the store's plugin came from: the last folder of that name.
  const auto folder = folders_.folderInUse(identifier);
  if (!folder) {
    setMessage(qt("no folder holds the plugin " + identifier.rawValue() + " as it was loaded"));
    return;
  }
  if (!confirmation_(this, PluginViewModel::from(*state))) return;
  // Disabled first, then moved: a folder brought back from the trash comes back disabled.
  auto moved = uninstallPluginFolder(*folder, identifier, options_.stateFile);
  reload();
  if (!moved) setMessage(qt(moved.error().describe()));
}

void PluginManager::watchFolders() {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  QStringList paths;
  for (const auto* folders : {&options_.builtInFolders, &options_.userFolders}) {
    for (const auto& folder : *folders) {
      const QDir root(qt(folder));
      paths.push_back(root.path());
      // Every folder and file below, hidden ones (the trash) left out.
      QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (!relative.startsWith(QLatin1Char('.')) && !relative.contains(QStringLiteral("/."))) {
          paths.push_back(path);
        }
      }
    }
  }
  if (!paths.isEmpty()) watcher_.addPaths(paths);
}

void PluginManager::setMessage(const QString& text) {
  messageLabel_->setText(text);
  messageLabel_->setVisible(!text.isEmpty());
}

}  // namespace quillantra::manager
