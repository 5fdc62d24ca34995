// SPDX-License-Identifier: MIT
#include "plugin_manager.h"

#include <sys/stat.h>

#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quillantra-qt/consent_dialog.h"
#include "quillantra-qt/display_text.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra/host/internal/enabled_files.h"
#include "quillantra/host/internal/plugin_detail_lines.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/internal/plugin_uninstall.h"
#include "quillantra/host/record_file.h"
#include "quillantra/presentation/localized_strings.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/store/plugin_store.h"

namespace quillantra::manager {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// One view model per state, grouped and sorted by title; equal titles in identifier order, so
// that the list does not reorder between rebuilds.
PluginOverviewViewModel overviewOf(const PluginStore& store) {
  return PluginOverviewViewModel::of(store);
}

std::string parentFolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> allFolders(const PluginManagerOptions& options) {
  std::vector<std::string> folders = options.builtInFolders;
  folders.insert(folders.end(), options.userFolders.begin(), options.userFolders.end());
  return folders;
}

bool askToUninstall(QWidget* parent, const PluginViewModel& plugin) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setText(qt(formatWithObject(
      localizedString("Uninstall \u201C%@\u201D?", "Question before a plugin is uninstalled"),
      displayLine(qt(plugin.title())).toStdString())));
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
      records_(records),
      confirmedRecords_(std::move(records)),
      catalogue_(std::make_shared<Catalogue>(*this)),
      list_(new PluginListViewController(this)),
      messageLabel_(new QLabel(this)),
      shortcuts_(ShortcutFile::besideRecordFile(options_.stateFile)) {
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
  // The recorder shows each plugin's shortcut from the manager's own file; one plugin's
  // combination is refused for another.
  auto* detail = list_->pluginDetailViewController();
  detail->setShortcutProvider(
      [this](const PluginIdentifier& id) { return shortcuts_.shortcut(id); });
  detail->setTakenShortcutProvider(
      [this](const PluginIdentifier& id, const QKeySequence& keys) -> std::optional<QString> {
        const auto other = shortcuts_.takenBy(id, keys);
        if (!other) return std::nullopt;
        return QStringLiteral("\u201C%1\u201D").arg(displayLine(qt(titleOf(*other))));
      });
  connect(detail, &PluginViewController::shortcutChanged, this,
          [this](const PluginIdentifier& id, const QKeySequence& keys) {
            shortcutError_ = shortcuts_.setShortcut(id, keys).value_or(QString());
            showDroppedShortcuts_ = false;
            showMessages();
          });
  // The window opens with the list ready for the arrow keys; Ctrl+F reaches the filter.
  list_->pluginTableViewController()->tableView()->setFocus();
  confirmation_ = askToUninstall;
  consent_ = askToEnable;
  loader_.setMaxThreadCount(1);
  writer_.setMaxThreadCount(1);

  // Editors save in several steps; one reload after the last of them.
  reloadTimer_.setSingleShot(true);
  reloadTimer_.setInterval(150);
  connect(&reloadTimer_, &QTimer::timeout, this, &PluginManager::reloadInBackground);
  // A writer's replacement is one rename; the short wait only gathers its events.
  recordsTimer_.setSingleShot(true);
  recordsTimer_.setInterval(50);
  connect(&recordsTimer_, &QTimer::timeout, this, &PluginManager::reloadRecords);
  if (auto watcher = FolderWatcher::make()) {
    watcher_.emplace(std::move(*watcher));
    notifier_ = new QSocketNotifier(watcher_->descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PluginManager::takeChanges);
  } else {
    loadErrors_.push_back(qt(watcher.error().describe()));
  }
  // Every load happens off this thread (a plugin folder of many files takes a while): the
  // window shows at once with the records read, saying that the plugins are loading.
  rebuild();
  reloadInBackground();
}

PluginManager::~PluginManager() {
  list_->setEventHandler(nullptr);
  // The workers' results are posted to this window, which drops them once it is gone.
  loader_.waitForDone();
  writer_.waitForDone();
}

void PluginManager::reload() { reloadInBackground(); }

void PluginManager::waitForLoad() {
  if (!loading_) return;
  QEventLoop loop;
  const auto connection = connect(this, &PluginManager::reloaded, &loop, [&] {
    if (!loading_) loop.quit();
  });
  loop.exec();
  disconnect(connection);
}

void PluginManager::takeFolders(PluginFolders folders, const std::vector<std::string>& tree) {
  folders_ = std::move(folders);
  loadErrors_.clear();
  for (const auto& error : folders_.errors) loadErrors_.push_back(qt(error));
  allListed_ = folders_.allListed;
  rebuild();
  watchFolders(tree);
  emit reloaded();
}

void PluginManager::rebuild() {
  catalogue_->store = PluginStore::make(folders_.plugins, records_);
  catalogue_->store->setDelegate(catalogue_);
  showMessages();
  showOverview();
}

void PluginManager::showOverview() { list_->show(overviewOf(*catalogue_->store)); }

void PluginManager::reloadInBackground() {
  if (loading_) {
    loadAgain_ = true;
    return;
  }
  loading_ = true;
  list_->setLoading(true);
  QPointer<PluginManager> self(this);
  loader_.start([self, builtIn = options_.builtInFolders, user = options_.userFolders,
                 all = allFolders(options_)] {
    auto folders = std::make_shared<PluginFolders>(loadPluginFolders(builtIn, user));
    auto tree = std::make_shared<std::vector<std::string>>(pluginFolderTree(all));
    QMetaObject::invokeMethod(
        self,
        [self, folders, tree] {
          if (!self) return;
          // Still loading when another load is due: the list keeps saying so.
          self->loading_ = self->loadAgain_;
          self->list_->setLoading(self->loading_);
          if (!self->options_.stateFile.empty() && self->pendingWrites_ == 0) {
            auto read = readRecordFile(self->options_.stateFile);
            if (read) {
              self->records_ = std::move(*read);
              self->confirmedRecords_ = self->records_;
              self->recordError_.clear();
            } else {
              self->recordError_ = qt(read.error().describe());
            }
          }
          self->takeFolders(std::move(*folders), *tree);
          if (std::exchange(self->loadAgain_, false)) {
            self->loading_ = false;
            self->reloadInBackground();
          }
        },
        Qt::QueuedConnection);
  });
}

void PluginManager::reloadRecords() {
  // A change of this window's own on its way is followed by a read of its own.
  if (options_.stateFile.empty() || pendingWrites_ > 0) return;
  auto read = readRecordFile(options_.stateFile);
  if (!read) {
    recordError_ = qt(read.error().describe());
    showMessages();
    return;
  }
  recordError_.clear();
  if (*read == records_) {
    showMessages();
    return;
  }
  records_ = std::move(*read);
  confirmedRecords_ = records_;
  rebuild();
  emit reloaded();
}

void PluginManager::storeDidChange() {
  if (!allListed_) {
    // As with the command-line tool: with a folder missing, a plugin of the same name from
    // another folder may stand in for it, and its checksum must not be recorded.
    rebuild();
    setMessage(loadErrors_.join(QLatin1Char('\n')) +
               QStringLiteral("\nnothing was changed, as not every plugin folder could be listed"));
    return;
  }
  if (options_.stateFile.empty()) {
    showOverview();
    return;
  }
  // Only what this click changed, applied to the records as they are on disk when the lock is
  // had: another writer's changes since this window read the file stay.
  auto changed = statesChangedSince(records_, catalogue_->store->all());
  if (changed.empty()) {
    showOverview();
    return;
  }
  records_ = updatedRecords(records_, changed);
  ++pendingWrites_;
  showOverview();
  QPointer<PluginManager> self(this);
  writer_.start([self, path = options_.stateFile, wait = options_.recordLockWait,
                 changed = std::move(changed), folders = folders_] {
    auto written = std::make_shared<std::expected<std::vector<InstalledPlugin>, RecordFileError>>(
        updateRecordFile(
            path,
            [&changed](const std::vector<InstalledPlugin>& onDisk) {
              return updatedRecords(onDisk, changed);
            },
            wait));
    // The side file follows the records under the same lock. Without it a plugin can only say
    // that it changed, so a failure here undoes nothing.
    if (*written) {
      if (const auto lock = RecordFileLock::acquire(path, wait)) {
        if (const auto now = readRecordFile(path)) {
          (void)keepEnabledFilesInStep(path, *now, folders);
        }
      }
    }
    QMetaObject::invokeMethod(
        self,
        [self, written] {
          if (self) self->finishWrite(std::move(*written));
        },
        Qt::QueuedConnection);
  });
}

void PluginManager::finishWrite(
    std::expected<std::vector<InstalledPlugin>, RecordFileError> written) {
  --pendingWrites_;
  recordError_ = written ? QString() : qt(written.error().describe());
  if (pendingWrites_ == 0) {
    // What the file holds now, whoever wrote it; after a failure that is the old content.
    auto read = readRecordFile(options_.stateFile);
    if (read) {
      confirmedRecords_ = std::move(*read);
    } else {
      recordError_ = qt(read.error().describe());
      if (written) confirmedRecords_ = std::move(*written);
    }
    records_ = confirmedRecords_;
    rebuild();
  }
  emit recordsWritten();
}

void PluginManager::enable(const PluginIdentifier& identifier) {
  const auto store = catalogue_->store;
  if (!store) return;
  for (const auto& state : store->all()) {
    if (state.id() != identifier) continue;
    const auto changes =
        options_.stateFile.empty()
            ? std::vector<FileChange>()
            : changesSinceEnabled(readEnabledFiles(options_.stateFile), state, folders_);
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
  // Kept over the reload that follows, which shows the messages again.
  actionError_ = moved ? QString() : qt(moved.error().describe());
  reload();
  showMessages();
}

void PluginManager::watchFolders(const std::vector<std::string>& tree) {
  if (!watcher_) return;
  // Watching a folder again keeps its one watch, and changes already waiting stay; the kernel
  // ends the watch of a removed folder by itself.
  // The record file's folder, for writers other than this window: a watch on the file itself
  // would end at its first atomic replacement.
  if (!options_.stateFile.empty()) (void)watcher_->watch(parentFolderOf(options_.stateFile));
  for (const auto& folder : tree) (void)watcher_->watch(folder);
  watchedTree_ = tree;
}

void PluginManager::takeChanges() {
  const std::string recordFolder =
      options_.stateFile.empty() ? std::string() : parentFolderOf(options_.stateFile);
  const std::string recordName = fileNameOf(options_.stateFile);
  std::vector<std::string> topFolders;
  for (std::string folder : allFolders(options_)) {
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    topFolders.push_back(std::move(folder));
  }
  for (const auto& change : watcher_->takeChanges()) {
    if (change.folder.empty()) {
      // The kernel's queue overflowed: anything may have changed.
      recordsTimer_.start();
      reloadTimer_.start();
      continue;
    }
    if (change.folder == recordFolder) {
      if (change.name == recordName) recordsTimer_.start();
      // The record file's own temporary files are no plugin's business.
      if (change.name.starts_with("." + recordName + ".")) continue;
    }
    if (std::find(watchedTree_.begin(), watchedTree_.end(), change.folder) == watchedTree_.end()) {
      continue;
    }
    // Entries beside the plugins whose names start with "." (the trash) are not loaded.
    const bool besideThePlugins =
        std::find(topFolders.begin(), topFolders.end(), change.folder) != topFolders.end();
    if (!besideThePlugins || !change.name.starts_with('.')) reloadTimer_.start();
  }
}

std::string PluginManager::titleOf(const PluginIdentifier& id) const {
  if (catalogue_->store) {
    for (const auto& state : catalogue_->store->all()) {
      if (state.id() == id) return state.plugin().manifest().title();
    }
  }
  return id.rawValue();
}

void PluginManager::showMessages() {
  QStringList lines = loadErrors_;
  if (!recordError_.isEmpty()) lines.push_back(recordError_);
  if (!shortcutError_.isEmpty()) lines.push_back(shortcutError_);
  if (!actionError_.isEmpty()) lines.push_back(actionError_);
  if (showDroppedShortcuts_ && !shortcuts_.dropped().isEmpty()) {
    QStringList names;
    for (const QString& id : shortcuts_.dropped()) {
      names << QStringLiteral("\u201C%1\u201D")
                   .arg(displayLine(qt(titleOf(PluginIdentifier(id.toStdString())))));
    }
    lines.push_back(qt(formatWithObject(
        localizedString("Unsafe shortcuts were removed from %@; record new ones.",
                        "Message line of the plugin manager when stored shortcuts that are no "
                        "longer allowed were dropped at start; the placeholder names the plugins"),
        names.join(QStringLiteral(", ")).toStdString())));
  }
  setMessage(lines.join(QLatin1Char('\n')));
}

void PluginManager::setMessage(const QString& text) {
  messageLabel_->setText(text);
  messageLabel_->setVisible(!text.isEmpty());
}

}  // namespace quillantra::manager
