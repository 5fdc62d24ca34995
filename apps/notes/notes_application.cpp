// SPDX-License-Identifier: MIT
#include "notes_application.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "build_tree.h"
#include "main_window.h"
#include "quillantra-qt/shortcut_recorder.h"
#include "quillantra/host/enabled_files.h"
#include "quillantra/host/plugin_detail_lines.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/plugin_install.h"
#include "quillantra/host/record_file.h"
#include "quillantra/isolation/isolated_environment.h"
#include "quillantra/pathutils/folder.h"
#include "quillantra/presentation/sortable.h"

namespace quillantra::notes {
namespace {

namespace fs = std::filesystem;

// The example notes and plugins that come with the app: installed beside it, or, in a build
// tree, the repository's own.
QString bundledExamples() {
  const QStringList candidates = {
      QCoreApplication::applicationDirPath() + "/../share/quillantra/examples",
      buildTreeFolder(QUILLANTRA_NOTES_SOURCE_EXAMPLES),
  };
  for (const QString& candidate : candidates) {
    if (!candidate.isEmpty() && QFileInfo(candidate + "/notes").isDir())
      return QDir(candidate).absolutePath();
  }
  return {};
}

// Copies a folder's tree; links are copied as links, never followed.
bool copyTree(const QString& from, const QString& to) {
  std::error_code error;
  fs::copy(from.toStdString(), to.toStdString(),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  return !error;
}

void copyBundledOnFirstStart(const QString& bundledPart, const QString& target) {
  if (QFileInfo::exists(target)) return;
  const QString bundled = bundledExamples();
  // The copy makes the target folder but not its parents: on a first start the app's data
  // folder itself is new.
  QDir().mkpath(QFileInfo(target).absolutePath());
  if (bundled.isEmpty() || !copyTree(bundled + "/" + bundledPart, target)) {
    QDir().mkpath(target);
  }
}

bool needsReEnabling(const PluginState& state) {
  const auto* installed = std::get_if<PluginState::Installed>(&state.state());
  return installed != nullptr && installed->checksum != state.plugin().checksum();
}

void sortByTitle(std::vector<PluginState>& states) {
  std::stable_sort(states.begin(), states.end(), [](const PluginState& a, const PluginState& b) {
    return titleCompare(a.plugin().manifest().title(), b.plugin().manifest().title()) < 0;
  });
}

QString settingsKey(const PluginIdentifier& id) {
  return "shortcuts/" +
         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id.rawValue())));
}

}  // namespace

QString AppPaths::settingsFile() const {
  return QFileInfo(stateFile).absolutePath() + "/quillantra-notes.ini";
}

AppPaths resolveAppPaths(const std::optional<QString>& notes, const std::optional<QString>& plugins,
                         const std::optional<QString>& state) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  AppPaths paths;
  paths.notesFolder = notes.value_or(data + "/notes");
  paths.pluginsFolder = plugins.value_or(data + "/plugins");
  paths.stateFile = state.value_or(data + "/enabled-plugins.json");
  if (!notes) copyBundledOnFirstStart("notes", paths.notesFolder);
  if (!plugins) copyBundledOnFirstStart("plugins", paths.pluginsFolder);
  QDir().mkpath(QFileInfo(paths.stateFile).absolutePath());
  paths.notesFolder = QDir(paths.notesFolder).absolutePath();
  paths.pluginsFolder = QDir(paths.pluginsFolder).absolutePath();
  paths.stateFile = QFileInfo(paths.stateFile).absoluteFilePath();
  return paths;
}

// The store holds its delegate weakly; this one lives as long as the app.
class NotesApplication::StoreDelegate final : public PluginStoreDelegate {
 public:
  explicit StoreDelegate(NotesApplication& app) : app_(app) {}
  void pluginStoreDidChange(PluginStore& store) override { app_.storeDidChange(store); }

 private:
  NotesApplication& app_;
};

NotesApplication::NotesApplication(AppPaths paths, std::optional<double> timeLimitSeconds,
                                   bool isolated, QObject* parent)
    : QObject(parent),
      paths_(std::move(paths)),
      delegate_(std::make_shared<StoreDelegate>(*this)),
      settings_(paths_.settingsFile(), QSettings::IniFormat),
      runner_(std::make_unique<PluginRunner>(
          timeLimitSeconds, isolated && IsolatedEnvironment::locateRunner().has_value())),
      writer_(std::make_unique<RecordWriter>(paths_.stateFile.toStdString())) {
  // A change of several files (an editor's save, a copy) settles before the reload.
  pluginReload_.setSingleShot(true);
  pluginReload_.setInterval(250);
  connect(&pluginReload_, &QTimer::timeout, this, [this] { reloadPluginsInBackground(); });
  // A writer's replacement is one rename; the short wait only gathers its events.
  recordsReload_.setSingleShot(true);
  recordsReload_.setInterval(50);
  connect(&recordsReload_, &QTimer::timeout, this, &NotesApplication::reloadRecords);
  loader_.setMaxThreadCount(1);
  if (auto watcher = CatalogueWatcher::make(
          paths_.stateFile.toStdString(),
          {paths_.builtInPlugins().toStdString(), paths_.userPlugins().toStdString()})) {
    pluginWatcher_.emplace(std::move(*watcher));
    pluginNotifier_ =
        new QSocketNotifier(pluginWatcher_->descriptor(), QSocketNotifier::Read, this);
    connect(pluginNotifier_, &QSocketNotifier::activated, this, &NotesApplication::takeChanges);
  }
  connect(&notesWatcher_, &QFileSystemWatcher::directoryChanged, this,
          &NotesApplication::refreshNotes);
}

NotesApplication::~NotesApplication() {
  for (const auto& window : windows_) delete window.data();
  // The changes given are still written; their results, and the loader's, are posted to the
  // app, which drops them once it is gone.
  writer_.reset();
  loader_.waitForDone();
}

std::optional<QString> NotesApplication::load() {
  auto folder = NotesFolder::open(paths_.notesFolder.toStdString());
  if (!folder) return QString::fromStdString(folder.error().describe());
  notesFolder_.emplace(std::move(*folder));
  notesWatcher_.addPath(paths_.notesFolder);
  QDir().mkpath(paths_.userPlugins());
  refreshNotes();
  // An empty catalogue until the plugins are in, so that a window can open at once.
  readRecords();
  rebuildStore();
  reloadPluginsInBackground();
  return std::nullopt;
}

void NotesApplication::waitForPlugins() {
  if (!loading_) return;
  QEventLoop loop;
  const auto connection = connect(this, &NotesApplication::pluginsLoadingChanged, &loop, [&] {
    if (!loading_) loop.quit();
  });
  loop.exec();
  disconnect(connection);
}

QList<std::pair<QString, QKeySequence>> NotesApplication::commandShortcuts() {
  QList<std::pair<QString, QKeySequence>> commands = {
      {tr("New Window"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
      {tr("Run Plugin…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
  };
  // The menus' commands and what the editor and the lists answer to.
  const std::pair<const char*, QKeySequence::StandardKey> standard[] = {
      {QT_TR_NOOP("Save"), QKeySequence::Save},
      {QT_TR_NOOP("Close Tab"), QKeySequence::Close},
      {QT_TR_NOOP("Quit"), QKeySequence::Quit},
      {QT_TR_NOOP("Preferences"), QKeySequence::Preferences},
      {QT_TR_NOOP("Undo"), QKeySequence::Undo},
      {QT_TR_NOOP("Redo"), QKeySequence::Redo},
      {QT_TR_NOOP("Cut"), QKeySequence::Cut},
      {QT_TR_NOOP("Copy"), QKeySequence::Copy},
      {QT_TR_NOOP("Paste"), QKeySequence::Paste},
      {QT_TR_NOOP("Select All"), QKeySequence::SelectAll},
      {QT_TR_NOOP("Find"), QKeySequence::Find},
      {QT_TR_NOOP("Find Next"), QKeySequence::FindNext},
      {QT_TR_NOOP("Find Previous"), QKeySequence::FindPrevious},
      {QT_TR_NOOP("Delete"), QKeySequence::Delete},
      {QT_TR_NOOP("Delete the Word"), QKeySequence::DeleteEndOfWord},
      {QT_TR_NOOP("Delete the Word Before"), QKeySequence::DeleteStartOfWord},
      {QT_TR_NOOP("Next Tab"), QKeySequence::NextChild},
      {QT_TR_NOOP("Previous Tab"), QKeySequence::PreviousChild},
      {QT_TR_NOOP("Open"), QKeySequence::Open},
      {QT_TR_NOOP("New"), QKeySequence::New},
      {QT_TR_NOOP("Print"), QKeySequence::Print},
      {QT_TR_NOOP("Help"), QKeySequence::HelpContents},
  };
  for (const auto& [name, key] : standard) {
    for (const QKeySequence& keys : QKeySequence::keyBindings(key)) {
      commands.push_back({tr(name), keys});
    }
  }
  // The editor's moves and selections with Ctrl: start and end of the note, word by word.
  for (const auto key : {QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
                         QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
                         QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
                         QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord}) {
    for (const QKeySequence& keys : QKeySequence::keyBindings(key)) {
      commands.push_back({tr("Moving in the Note"), keys});
    }
  }
  return commands;
}

std::optional<QString> NotesApplication::shortcutTakenBy(const PluginIdentifier& id,
                                                         const QKeySequence& keys) const {
  if (keys.isEmpty()) return std::nullopt;
  for (const auto& [name, taken] : commandShortcuts()) {
    if (taken == keys) return name;
  }
  for (const PluginState& state : store_->all()) {
    if (state.id() != id && shortcut(state.id()) == keys) {
      return tr("“%1”").arg(QString::fromStdString(state.plugin().manifest().title()));
    }
  }
  return std::nullopt;
}

void NotesApplication::dropUnsafeShortcuts() {
  // A shortcut stored before the rules existed, or by hand, that would shadow a command (or
  // fire while typing) is dropped, and the user told which plugin lost it.
  QStringList dropped;
  settings_.beginGroup(QStringLiteral("shortcuts"));
  const QStringList stored = settings_.childKeys();
  settings_.endGroup();
  QList<QKeySequence> kept;
  for (const QString& key : stored) {
    const QString raw = QUrl::fromPercentEncoding(key.toLatin1());
    const PluginIdentifier id(raw.toStdString());
    const QKeySequence keys = shortcut(id);
    const auto refusal = ShortcutRecorder::refusal(keys, [&](const QKeySequence& k) {
      std::optional<QString> taken;
      for (const auto& [name, combination] : commandShortcuts()) {
        if (combination == k) taken = name;
      }
      if (kept.contains(k)) taken = tr("another plugin");
      return taken;
    });
    if (!refusal && !keys.isEmpty()) {
      kept << keys;
      continue;
    }
    const auto state = pluginState(id);
    dropped << (state ? tr("“%1”").arg(QString::fromStdString(state->plugin().manifest().title()))
                      : raw);
    settings_.remove(settingsKey(id));
  }
  settings_.sync();
  if (!dropped.isEmpty()) {
    startupMessage_ = tr("Unsafe shortcuts were removed from %1; record new ones in Preferences.")
                          .arg(dropped.join(QStringLiteral(", ")));
    emit pluginsChanged();
  }
}

void NotesApplication::refreshNotes() {
  auto names = notesFolder_->noteFileNames();
  if (!names) {
    emit message(QString::fromStdString(names.error().describe()));
    return;
  }
  QStringList list;
  for (const std::string& name : *names) list << QString::fromStdString(name);
  if (list == noteFileNames_) return;
  noteFileNames_ = list;
  emit notesChanged();
}

void NotesApplication::reloadPlugins() {
  // The catalogue taken on this thread supersedes one on its way from the loader.
  if (loading_) loadAgain_ = true;
  ++foregroundLoads_;
  readRecords();
  const std::vector<std::string> top = {paths_.builtInPlugins().toStdString(),
                                        paths_.userPlugins().toStdString()};
  takeFolders(loadPluginFolders({top[0]}, {top[1]}), pluginFolderTree(top));
}

void NotesApplication::readRecords() {
  // While a change of the app's own is on its way, its completion reads the file.
  if (pendingWrites_ > 0) return;
  auto records = readRecordFile(paths_.stateFile.toStdString());
  if (records) {
    records_ = std::move(*records);
    confirmedRecords_ = records_;
    catalogueError_.clear();
  } else {
    catalogueError_ = QString::fromStdString(records.error().describe());
  }
}

void NotesApplication::rebuildStore() {
  store_ = PluginStore::make(folders_.plugins, records_);
  store_->setDelegate(delegate_);
  emit pluginsChanged();
}

void NotesApplication::takeFolders(PluginFolders folders, const std::vector<std::string>& tree) {
  folders_ = std::move(folders);
  loadErrors_ = folders_.errors;
  watchPluginFolders(tree);
  rebuildStore();
}

void NotesApplication::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  emit pluginsLoadingChanged();
}

void NotesApplication::reloadPluginsInBackground(std::function<void()> then) {
  // Only a load that starts from now on sees what the caller changed on disk.
  if (then) afterLoad_.push_back({loadsStarted_ + 1, std::move(then)});
  if (loading_) {
    loadAgain_ = true;
    return;
  }
  setLoading(true);
  const int number = ++loadsStarted_;
  QPointer<NotesApplication> self(this);
  loader_.start([self, number, started = foregroundLoads_,
                 builtIn = paths_.builtInPlugins().toStdString(),
                 user = paths_.userPlugins().toStdString()] {
    auto folders = std::make_shared<PluginFolders>(loadPluginFolders({builtIn}, {user}));
    auto tree = std::make_shared<std::vector<std::string>>(pluginFolderTree({builtIn, user}));
    QMetaObject::invokeMethod(
        self,
        [self, folders, tree, number, started] {
          if (!self) return;
          // A change came in while this scan ran (an install, an uninstall, an edit on disk):
          // what it found may be from before the change, so it is dropped for the next scan,
          // and the window keeps what it shows until then.
          if (std::exchange(self->loadAgain_, false)) {
            self->loading_ = false;
            self->reloadPluginsInBackground();
            return;
          }
          self->loading_ = false;
          // Scanned before the window's own latest load: older than what the window holds.
          if (self->foregroundLoads_ == started) {
            self->readRecords();
            self->takeFolders(std::move(*folders), *tree);
          }
          emit self->pluginsLoadingChanged();
          if (std::exchange(self->firstLoad_, false)) {
            // Names in the line about dropped shortcuts need the plugins loaded.
            self->dropUnsafeShortcuts();
            if (!self->startupMessage_.isEmpty()) emit self->message(self->startupMessage_);
          }
          // Those waiting for a load that started after their change; one may start another.
          std::vector<std::function<void()>> due;
          auto& waiting = self->afterLoad_;
          for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->first <= number) {
              due.push_back(std::move(it->second));
              it = waiting.erase(it);
            } else {
              ++it;
            }
          }
          for (auto& then : due) then();
        },
        Qt::QueuedConnection);
  });
}

void NotesApplication::reloadRecords() {
  if (pendingWrites_ > 0) return;
  const auto before = records_;
  const QString error = catalogueError_;
  readRecords();
  if (records_ != before) {
    rebuildStore();
  } else if (catalogueError_ != error) {
    emit pluginsChanged();
  }
}

void NotesApplication::watchPluginFolders(const std::vector<std::string>& tree) {
  if (pluginWatcher_) pluginWatcher_->watch(tree);
}

void NotesApplication::takeChanges() {
  const auto changes = pluginWatcher_->takeChanges();
  if (changes.records) recordsReload_.start();
  if (changes.plugins) pluginReload_.start();
}

void NotesApplication::storeDidChange(PluginStore& store) {
  // A change that cannot be recorded is undone: the catalogue is built again from the records
  // last read, so that what the screen and the menu show is what the record file holds.
  if (!catalogueError_.isEmpty()) {
    // An unreadable record file is never replaced: the user's records would be lost.
    emit message(catalogueError_);
    rebuildStore();
    return;
  }
  // Only what changed in this store, applied off this thread to the records as they are on
  // disk once the lock is had: another writer's changes since the app read the file stay.
  auto changed = statesChangedSince(records_, store.all());
  if (changed.empty()) {
    emit pluginsChanged();
    return;
  }
  records_ = updatedRecords(records_, changed);
  ++pendingWrites_;
  emit pluginsChanged();
  // The writer ends in the destructor before the app goes, so `this` is alive when the result
  // is posted; Qt drops posted calls of an object deleted since.
  writer_->change(std::move(changed), folders_, [this](RecordWriter::Outcome outcome) {
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome)]() mutable { finishWrite(std::move(outcome)); },
        Qt::QueuedConnection);
  });
}

void NotesApplication::finishWrite(RecordWriter::Outcome outcome) {
  --pendingWrites_;
  if (outcome.error) emit message(QString::fromStdString(outcome.error->describe()));
  if (pendingWrites_ == 0) {
    // What the file holds now, whoever wrote it; after a failure that is the old content.
    readRecords();
    if (!catalogueError_.isEmpty()) {
      // The file cannot be read now: what was last had from it, or what was just written.
      if (outcome.records) confirmedRecords_ = std::move(*outcome.records);
      records_ = confirmedRecords_;
    }
    rebuildStore();
  }
  emit recordsWritten();
}

std::vector<PluginState> NotesApplication::runnablePlugins() const {
  std::vector<PluginState> states;
  for (PluginState& state : store_->all()) {
    if (std::holds_alternative<PluginState::Installed>(state.state()) && !needsReEnabling(state)) {
      states.push_back(std::move(state));
    }
  }
  sortByTitle(states);
  return states;
}

std::vector<PluginState> NotesApplication::pluginsNeedingReEnabling() const {
  std::vector<PluginState> states;
  for (PluginState& state : store_->all()) {
    if (needsReEnabling(state)) states.push_back(std::move(state));
  }
  sortByTitle(states);
  return states;
}

std::optional<PluginState> NotesApplication::pluginState(const PluginIdentifier& id) const {
  for (PluginState& state : store_->all()) {
    if (state.id() == id) return std::move(state);
  }
  return std::nullopt;
}

PluginOverviewViewModel NotesApplication::overview() const {
  return PluginOverviewViewModel::of(*store_);
}

QKeySequence NotesApplication::shortcut(const PluginIdentifier& id) const {
  return QKeySequence(settings_.value(settingsKey(id)).toString(), QKeySequence::PortableText);
}

void NotesApplication::setShortcut(const PluginIdentifier& id, const QKeySequence& shortcut) {
  if (shortcut.isEmpty()) {
    settings_.remove(settingsKey(id));
  } else {
    settings_.setValue(settingsKey(id), shortcut.toString(QKeySequence::PortableText));
  }
  settings_.sync();
  emit pluginsChanged();
}

ConsentText NotesApplication::consentTextFor(const PluginState& state) const {
  return consentText(
      PluginViewModel::from(state),
      changesSinceEnabled(readEnabledFiles(paths_.stateFile.toStdString()), state, folders_));
}

QStringList NotesApplication::detailLines(const PluginIdentifier& id) const {
  QStringList lines;
  const auto state = pluginState(id);
  if (!state) return lines;
  const auto version = Version::fromString(QCoreApplication::applicationVersion().toStdString());
  for (const auto& line : pluginDetailLines(
           *state, folders_, {paths_.userPlugins().toStdString()}, paths_.stateFile.toStdString(),
           version ? std::optional<Version>(*version) : std::nullopt)) {
    lines << QString::fromStdString(line);
  }
  return lines;
}

std::optional<QString> NotesApplication::installPlugin(const QString& source,
                                                       const ReplaceQuestion& replace,
                                                       InstallDone done) {
  const auto notInstalled = [](const std::string& reason) {
    return tr("The plugin was not installed: %1").arg(QString::fromStdString(reason));
  };
  // The same installer for packages and plain folders: checked and loaded before anything is
  // written, unpacked beside the target and renamed into place.
  const std::string path = QFileInfo(source).absoluteFilePath().toStdString();
  auto name = pluginNameToInstall(path);
  if (!name) return notInstalled(name.error().describe());
  InstallOptions options;
  options.userFolder = paths_.userPlugins().toStdString();
  options.builtInFolders = {paths_.builtInPlugins().toStdString()};
  if (const QString trusted = paths_.pluginsFolder + "/trusted-keys"; QFileInfo(trusted).isDir()) {
    auto keys = TrustedKeys::readFolder(trusted.toStdString());
    if (!keys) return notInstalled(keys.error().describe());
    options.trusted = std::move(*keys);
  }
  // One plugin per name: a second folder of the same name would hide the first. A replaced one
  // goes as Uninstall would: disabled, its folder in the trash.
  std::optional<RecordWriter::Replacing> replacing;
  if (const auto installed = pluginState(PluginIdentifier(*name))) {
    const QString title = QString::fromStdString(installed->plugin().manifest().title());
    if (!isDeletable(installed->type())) {
      return tr("The plugin was not installed: “%1” is built in under the same name.").arg(title);
    }
    const auto folder = folders_.folderInUse(installed->id());
    if (!folder || !replace || !replace(title)) {
      return tr("The plugin was not installed: “%1” is installed under the same name.").arg(title);
    }
    replacing = RecordWriter::Replacing{*folder, installed->id()};
  }
  // Behind the record changes given before it, off this thread; the catalogue is loaded
  // again off this thread too, and `done` follows once the plugin is in it.
  ++pendingWrites_;
  writer_->install(
      path, std::move(options), std::move(replacing),
      [this, done = std::move(done), notInstalled](RecordWriter::Outcome outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, done, notInstalled, outcome = std::move(outcome)] {
              --pendingWrites_;
              std::optional<QString> error;
              if (!outcome.installed) {
                error = notInstalled(outcome.error ? outcome.error->describe() : std::string());
              }
              const bool fingerprintKept = !outcome.installed || outcome.installed->fingerprintKept;
              reloadPluginsInBackground([this, done, error, fingerprintKept] {
                if (!fingerprintKept) {
                  emit message(
                      tr("The plugin was installed. Its fingerprint differs from the author's, as "
                         "this file system does not keep the files' modification times exactly; "
                         "its content is verified."));
                }
                if (done) done(error);
              });
              emit recordsWritten();
            },
            Qt::QueuedConnection);
      });
  return std::nullopt;
}

std::optional<QString> NotesApplication::uninstallPlugin(const PluginIdentifier& id,
                                                         UninstallDone done) {
  const auto folder = pluginFolder(id);
  const auto state = pluginState(id);
  if (!folder || !state || !isDeletable(state->type())) {
    return tr("No user plugin folder holds %1.").arg(QString::fromStdString(id.rawValue()));
  }
  ++pendingWrites_;
  writer_->uninstall(folder->toStdString(), id,
                     [this, done = std::move(done)](RecordWriter::Outcome outcome) {
                       QMetaObject::invokeMethod(
                           this,
                           [this, done, outcome = std::move(outcome)] {
                             --pendingWrites_;
                             std::optional<QString> error;
                             if (outcome.error) {
                               error = tr("The plugin was not uninstalled: %1")
                                           .arg(QString::fromStdString(outcome.error->describe()));
                             }
                             // The catalogue without it, loaded off this thread.
                             reloadPluginsInBackground([done, error] {
                               if (done) done(error);
                             });
                             emit recordsWritten();
                           },
                           Qt::QueuedConnection);
                     });
  return std::nullopt;
}

std::optional<QString> NotesApplication::pluginFolder(const PluginIdentifier& id) const {
  const auto folder = folders_.folderInUse(id);
  if (!folder) return std::nullopt;
  return QString::fromStdString(*folder);
}

QStringList NotesApplication::shadowedPluginFolders(const PluginIdentifier& id) const {
  QStringList list;
  for (const auto& folder : folders_.shadowedFolders(id)) list << QString::fromStdString(folder);
  return list;
}

MainWindow* NotesApplication::newWindow() {
  auto* window = new MainWindow(*this);
  windows_.append(window);
  return window;
}

QList<MainWindow*> NotesApplication::windows() const {
  QList<MainWindow*> list;
  for (const auto& window : windows_) {
    if (window) list.append(window.data());
  }
  return list;
}

bool NotesApplication::hasUnsavedEdits(const QString& fileName) const {
  for (MainWindow* window : windows()) {
    if (window->hasUnsavedEdits(fileName)) return true;
  }
  return false;
}

void NotesApplication::noteDidChange(const QString& fileName) {
  for (MainWindow* window : windows()) window->reloadNote(fileName);
  refreshNotes();
}

}  // namespace quillantra::notes
