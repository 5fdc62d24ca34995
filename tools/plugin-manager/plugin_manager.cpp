// SPDX-License-Identifier: MIT
#include "plugin_manager.h"

#include <sys/stat.h>

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>

#include "quillantra-qt/consent_dialog.h"
#include "quillantra-qt/display_text.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra/host/enabled_files.h"
#include "quillantra/host/plugin_detail_lines.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/plugin_install.h"
#include "quillantra/host/signing_key.h"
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

QString installTitle() {
  return qt(localizedString("Install Plugin", "Title of the dialogs of installing a plugin"));
}

QString chooseInstallSource(QWidget* parent) {
  const QString chosen = QFileDialog::getOpenFileName(
      parent, installTitle(), QString(),
      qt(localizedString("Plugin packages (*.qplugin);;Plugin folders (manifest.json)",
                         "File types offered when installing a plugin")));
  // A folder is chosen by its manifest.
  if (QFileInfo(chosen).fileName() == QLatin1String("manifest.json")) {
    return QFileInfo(chosen).absolutePath();
  }
  return chosen;
}

bool askToReplace(QWidget* parent, const QString& title) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(installTitle());
  box.setText(qt(formatWithObject(
      localizedString("\u201C%@\u201D is installed already. Replace it?",
                      "Question before an installed plugin is replaced by one of the same name"),
      title.toStdString())));
  box.setInformativeText(
      qt(localizedString("The installed plugin is disabled and its folder moved to the trash "
                         "folder of the user plugins.",
                         "Explanation of replacing an installed plugin")));
  auto* replace =
      box.addButton(qt(localizedString("Replace", "Button that replaces an installed plugin")),
                    QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == static_cast<QAbstractButton*>(replace);
}

QString notInstalled(const std::string& reason) {
  return qt(
      formatWithObject(localizedString("The plugin was not installed: %@",
                                       "Message when installing a plugin failed, with the reason"),
                       reason));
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
      shortcuts_(ShortcutFile::besideRecordFile(options_.stateFile)),
      writer_(std::make_unique<RecordWriter>(options_.stateFile, options_.recordLockWait)) {
  // The folders are watched and loaded off this thread (a plugin folder of many files takes a
  // while) while the window is made: the window shows at once with the records read, saying
  // that the plugins are loading.
  if (auto watcher = CatalogueWatcher::make(options_.stateFile, allFolders(options_))) {
    watcher_.emplace(std::move(*watcher));
  } else {
    loadErrors_.push_back(qt(watcher.error().describe()));
  }
  loader_.setMaxThreadCount(1);
  startLoad();

  // Made before the screen, so that it is first in the focus chain: the screen's detail is put
  // in at the chain's end when a plugin is selected, and Tab reaches this button, which sits
  // below the screen, after the detail's controls and before the filter again.
  installButton_ = new QPushButton(this);
  list_ = new PluginListViewController(this);
  messageLabel_ = new QLabel(this);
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
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 6, 10, 10);
  auto* install = installButton_;
  install->setText(qt(
      localizedString("Install Plugin\u2026", "Button that installs a plugin package or folder")));
  install->setObjectName(QStringLiteral("installPluginButton"));
  // Installing needs a user folder to install into.
  install->setEnabled(!options_.userFolders.empty());
  buttons->addWidget(install);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(install, &QPushButton::clicked, this, &PluginManager::chooseAndInstall);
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
  replaceQuestion_ = askToReplace;
  sourceChooser_ = chooseInstallSource;

  // Editors save in several steps; one reload after the last of them.
  reloadTimer_.setSingleShot(true);
  reloadTimer_.setInterval(150);
  connect(&reloadTimer_, &QTimer::timeout, this, &PluginManager::reloadInBackground);
  // A writer's replacement is one rename; the short wait only gathers its events.
  recordsTimer_.setSingleShot(true);
  recordsTimer_.setInterval(50);
  connect(&recordsTimer_, &QTimer::timeout, this, &PluginManager::reloadRecords);
  // Changes made since the load began wait in the watcher's queue until the window is ready.
  if (watcher_) {
    notifier_ = new QSocketNotifier(watcher_->descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PluginManager::takeChanges);
  }
  rebuild();
  list_->setLoading(loading_);
}

PluginManager::~PluginManager() {
  list_->setEventHandler(nullptr);
  // The changes given are still written; their results, and the loader's, are posted to this
  // window, which drops them once it is gone.
  writer_.reset();
  loader_.waitForDone();
}

RecordWriter::Completion PluginManager::onWindowThread(
    void (PluginManager::*finish)(RecordWriter::Outcome)) {
  // The writer is ended in the destructor before this object goes, so `this` is alive when the
  // completion is posted; Qt drops posted calls of an object deleted since.
  return [this, finish](RecordWriter::Outcome outcome) {
    QMetaObject::invokeMethod(
        this,
        [this, finish, outcome = std::move(outcome)]() mutable {
          (this->*finish)(std::move(outcome));
        },
        Qt::QueuedConnection);
  };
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

void PluginManager::takeFolders(PluginFolders folders) {
  folders_ = std::move(folders);
  loadErrors_.clear();
  for (const auto& error : folders_.errors) loadErrors_.push_back(qt(error));
  allListed_ = folders_.allListed;
  rebuild();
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
  startLoad();
  list_->setLoading(true);
}

void PluginManager::startLoad() {
  loading_ = true;
  QPointer<PluginManager> self(this);
  // The watcher outlives the load: the window waits for the loader before it goes.
  CatalogueWatcher* watcher = watcher_ ? &*watcher_ : nullptr;
  loader_.start([self, watcher, builtIn = options_.builtInFolders, user = options_.userFolders] {
    // The loader's thread and helpers on the other processors share the folders.
    const auto threads = static_cast<unsigned>(std::clamp(QThread::idealThreadCount(), 1, 4));
    auto folders = std::make_shared<PluginFolders>(
        watcher != nullptr ? watcher->loadWatched(builtIn, user, threads)
                           : loadPluginFolders(builtIn, user));
    QMetaObject::invokeMethod(
        self,
        [self, folders] {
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
          self->takeFolders(std::move(*folders));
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
  writer_->change(std::move(changed), folders_, onWindowThread(&PluginManager::finishWrite));
}

void PluginManager::finishWrite(RecordWriter::Outcome outcome) {
  --pendingWrites_;
  recordError_ = outcome.error ? qt(outcome.error->describe()) : QString();
  if (pendingWrites_ == 0) {
    // What the file holds now, whoever wrote it; after a failure that is the old content.
    auto read = readRecordFile(options_.stateFile);
    if (read) {
      confirmedRecords_ = std::move(*read);
    } else {
      recordError_ = qt(read.error().describe());
      if (outcome.records) confirmedRecords_ = std::move(*outcome.records);
    }
    records_ = confirmedRecords_;
    rebuild();
  }
  emit recordsWritten();
}

void PluginManager::finishUninstall(RecordWriter::Outcome outcome) {
  --pendingWrites_;
  // Kept over the reload that follows, which shows the messages again.
  actionError_ = outcome.error ? qt(outcome.error->describe()) : QString();
  reload();
  showMessages();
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
  // Disabled first, then moved: a folder brought back from the trash comes back disabled. After
  // the changes given before it, which may still wait for the lock.
  ++pendingWrites_;
  writer_->uninstall(*folder, identifier, onWindowThread(&PluginManager::finishUninstall));
}

void PluginManager::chooseAndInstall() {
  const QString source = sourceChooser_ ? sourceChooser_(this) : QString();
  if (source.isEmpty()) return;
  if (!installPluginFrom(source)) QMessageBox::warning(this, installTitle(), message());
}

bool PluginManager::reportInstall(const QString& text, bool installed) {
  // Kept over the reloads that follow, which show the messages again.
  actionError_ = text;
  showMessages();
  return installed;
}

bool PluginManager::installPluginFrom(const QString& source) {
  if (options_.userFolders.empty()) {
    reportInstall(notInstalled("there is no user plugin folder to install into"));
    return false;
  }
  const std::string path = source.toStdString();
  auto name = pluginNameToInstall(path);
  if (!name) {
    reportInstall(notInstalled(name.error().describe()));
    return false;
  }
  InstallOptions install;
  // The last user folder: its plugins win over those of the same name in the others.
  install.userFolder = options_.userFolders.back();
  install.builtInFolders = options_.builtInFolders;
  if (!options_.trustedKeys.empty()) {
    auto keys = TrustedKeys::readFolder(options_.trustedKeys);
    if (!keys) {
      reportInstall(notInstalled(keys.error().describe()));
      return false;
    }
    install.trusted = std::move(*keys);
  }
  // One plugin per name: a second folder of the same name would hide the first.
  std::optional<RecordWriter::Replacing> replacing;
  const PluginIdentifier identifier(*name);
  for (const auto& state : catalogue_->store->all()) {
    if (state.id() != identifier) continue;
    const std::string& title = state.plugin().manifest().title();
    if (!isDeletable(state.type())) {
      reportInstall(notInstalled(formatWithObject(
          localizedString("\u201C%@\u201D is built in under the same name.",
                          "Reason an install was refused: a built-in plugin has the name"),
          title)));
      return false;
    }
    const auto folder = folders_.folderInUse(identifier);
    if (!folder || !replaceQuestion_ || !replaceQuestion_(this, qt(title))) {
      reportInstall(notInstalled(formatWithObject(
          localizedString("\u201C%@\u201D is installed under the same name.",
                          "Reason an install was refused: an installed plugin has the name"),
          title)));
      return false;
    }
    replacing = RecordWriter::Replacing{*folder, identifier};
  }
  // Behind the changes given before it, in the same writer; the window waits for it, as the
  // user waits for the plugin to appear.
  std::promise<RecordWriter::Outcome> done;
  auto outcome = done.get_future();
  writer_->install(path, std::move(install), std::move(replacing),
                   [&done](RecordWriter::Outcome o) { done.set_value(std::move(o)); });
  const RecordWriter::Outcome result = outcome.get();
  // The plugin is in the list when this returns.
  reload();
  waitForLoad();
  if (!result.installed) {
    reportInstall(notInstalled(result.error ? result.error->describe() : std::string()));
    return false;
  }
  if (!result.installed->fingerprintKept) {
    return reportInstall(
        qt(localizedString(
            "The plugin was installed. Its fingerprint differs from the author's, as this file "
            "system "
            "does not keep the files' modification times exactly; its content is verified.",
            "Message after installing on a file system with a coarser clock")),
        true);
  }
  return reportInstall(QString(), true);
}

void PluginManager::takeChanges() {
  const auto changes = watcher_->takeChanges();
  if (changes.records) recordsTimer_.start();
  if (changes.plugins) reloadTimer_.start();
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
