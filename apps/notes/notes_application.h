// SPDX-License-Identifier: MIT
#pragma once

#include <QFileSystemWatcher>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "plugin_runner.h"
#include "quillantra/host/catalogue_watcher.h"
#include "quillantra/host/record_writer.h"
#include "quillantra/host/notes_folder.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/record_file.h"
#include "quillantra/presentation/consent_text.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/store/installed_plugin.h"
#include "quillantra/store/plugin_state.h"
#include "quillantra/store/plugin_store.h"
#include "quillantra/store/plugin_store_delegate.h"

namespace quillantra::notes {

class MainWindow;

// Where the app keeps its data.
struct AppPaths {
  QString notesFolder;    // the notes: .md and .txt files
  QString pluginsFolder;  // holds builtin/ and user/, one plugin folder each
  QString stateFile;      // the record file of enabled plugins
  // Built-in plugin folders: read, never changed by the app.
  [[nodiscard]] QString builtInPlugins() const { return pluginsFolder + "/builtin"; }
  // Plugins the user installed: Install Plugin… copies here, Uninstall moves them out.
  [[nodiscard]] QString userPlugins() const { return pluginsFolder + "/user"; }
  // Where uninstalled plugins go: a hidden folder among the user plugins, which loading skips.
  [[nodiscard]] QString trashFolder() const { return userPlugins() + "/.trash"; }
  // The app's own settings (the plugins' shortcuts), beside the record file.
  [[nodiscard]] QString settingsFile() const;
};

// The defaults under the user's data folder; on the first start the bundled example notes and
// plugins are copied there. Each given folder replaces its default.
[[nodiscard]] AppPaths resolveAppPaths(const std::optional<QString>& notes,
                                       const std::optional<QString>& plugins,
                                       const std::optional<QString>& state);

// The app: its notes folder, the plugin catalogue (store, record file, shortcuts), the windows
// and the runner. Every window asks it for notes and plugins and tells it what the user did.
class NotesApplication : public QObject {
  Q_OBJECT

 public:
  // Runs are isolated in runner processes when `isolated` and a runner program is found.
  NotesApplication(AppPaths paths, std::optional<double> timeLimitSeconds, bool isolated = true,
                   QObject* parent = nullptr);
  ~NotesApplication() override;

  // Opens the notes folder and starts loading the plugins off the window's thread (a big
  // plugin folder takes a while): pluginsChanged follows when they are in; a message when the
  // notes cannot be opened.
  [[nodiscard]] std::optional<QString> load();
  // Whether plugins are being loaded off the window's thread now; the windows say so.
  [[nodiscard]] bool pluginsLoading() const { return loading_; }
  // Returns once no plugin load is under way, handling events meanwhile; for the command line,
  // which shows no window and acts on the plugins at once.
  void waitForPlugins();

  [[nodiscard]] const AppPaths& paths() const { return paths_; }
  [[nodiscard]] const NotesFolder& notesFolder() const { return *notesFolder_; }
  [[nodiscard]] const QStringList& noteFileNames() const { return noteFileNames_; }
  // Reads the list of notes again and tells the windows.
  void refreshNotes();

  // The catalogue now. Rebuilt (a new store) whenever plugin folders change.
  [[nodiscard]] const std::shared_ptr<PluginStore>& store() const { return store_; }
  // The enabled plugins whose files are as they were when enabled, by title.
  [[nodiscard]] std::vector<PluginState> runnablePlugins() const;
  // The enabled plugins whose files changed since: they are never run.
  [[nodiscard]] std::vector<PluginState> pluginsNeedingReEnabling() const;
  [[nodiscard]] std::optional<PluginState> pluginState(const PluginIdentifier& id) const;
  // The catalogue as the management screen groups it, each group by title.
  [[nodiscard]] PluginOverviewViewModel overview() const;
  // Lines of folders that could not be loaded as plugins, from the last load.
  [[nodiscard]] const std::vector<std::string>& pluginLoadErrors() const { return loadErrors_; }

  [[nodiscard]] QKeySequence shortcut(const PluginIdentifier& id) const;
  void setShortcut(const PluginIdentifier& id, const QKeySequence& shortcut);
  // What else uses the combination, seen from plugin `id`: one of the app's own commands
  // (saving, undoing, copying, finding…) or another plugin's shortcut; none when it is free.
  [[nodiscard]] std::optional<QString> shortcutTakenBy(const PluginIdentifier& id,
                                                       const QKeySequence& keys) const;
  // The app's own commands and their combinations, which no plugin may take.
  [[nodiscard]] static QList<std::pair<QString, QKeySequence>> commandShortcuts();
  // A line about the stored shortcuts that load() dropped as unsafe; empty when none was.
  [[nodiscard]] const QString& startupMessage() const { return startupMessage_; }

  // Asked when a plugin of the same name is installed already, with its title; true replaces
  // it (the old folder goes to the trash).
  using ReplaceQuestion = std::function<bool(const QString& title)>;
  // Called on this thread once an install is over and the catalogue loaded again: none when
  // the plugin is in it, or the message of what failed.
  using InstallDone = std::function<void(const std::optional<QString>& error)>;
  // Installs the plugin package or plugin folder at `source` into the user plugins folder with
  // the host kit's installer (checked, verified, unpacked beside and renamed into place). A
  // plugin whose name is installed already is refused unless `replace` agrees (then it is
  // uninstalled first); one whose name is built in is refused: those refusals come back at
  // once. Otherwise the install runs off this thread after the record changes given before
  // it, the catalogue is loaded again off this thread, and `done` follows.
  [[nodiscard]] std::optional<QString> installPlugin(const QString& source,
                                                     const ReplaceQuestion& replace = {},
                                                     InstallDone done = {});
  // Called once an uninstall is over: none, or the message of what failed.
  using UninstallDone = std::function<void(const std::optional<QString>& error)>;
  // Disables the user plugin (its record goes) and moves the folder the catalogue shows for it
  // to the trash folder, off this thread and after the record changes given before it (so an
  // enable still waiting for the lock never writes the record back afterwards). A message at
  // once when the catalogue holds no user plugin of that name; otherwise the catalogue is
  // loaded again off this thread and `done` follows.
  [[nodiscard]] std::optional<QString> uninstallPlugin(const PluginIdentifier& id,
                                                       UninstallDone done = {});
  // The folder the catalogue's plugin came from and the folders of the same name it hides.
  [[nodiscard]] std::optional<QString> pluginFolder(const PluginIdentifier& id) const;
  [[nodiscard]] QStringList shadowedPluginFolders(const PluginIdentifier& id) const;
  // What enabling the plugin grants, and for a re-enable which of its files changed.
  [[nodiscard]] ConsentText consentTextFor(const PluginState& state) const;
  // The host's lines for the plugin's detail: who signed it, a note when it was written for a
  // later major version of this app, which of its files changed since it was enabled.
  [[nodiscard]] QStringList detailLines(const PluginIdentifier& id) const;
  // Reloads the plugin folders now, on this thread. A change on disk is taken in by the watch,
  // which loads the folders again off this thread while the windows stay usable.
  void reloadPlugins();
  // Loads the plugin folders again off this thread; the windows keep the catalogue they show
  // until the new one is in. A load under way when this is called may have scanned before the
  // caller's change, so its result is dropped and another follows. `then` runs on this thread
  // once a load that started after this call is in.
  void reloadPluginsInBackground(std::function<void()> then = {});
  // Whether record changes are still on their way to the record file.
  [[nodiscard]] bool writingRecords() const { return pendingWrites_ > 0; }
  // How long a record change waits for the record file's lock before it gives up.
  void setRecordLockWait(std::chrono::milliseconds wait) { writer_->setLockWait(wait); }

  [[nodiscard]] PluginRunner& runner() { return *runner_; }

  MainWindow* newWindow();
  [[nodiscard]] QList<MainWindow*> windows() const;

  // An editor of the note, in any window, that has unsaved edits.
  [[nodiscard]] bool hasUnsavedEdits(const QString& fileName) const;
  // Shows the note's new content in every editor of it that has no unsaved edits.
  void noteDidChange(const QString& fileName);

  // A record-file problem, shown to the user by the windows.
  [[nodiscard]] const QString& lastCatalogueError() const { return catalogueError_; }

 signals:
  void notesChanged();
  void pluginsChanged();
  // pluginsLoading() changed.
  void pluginsLoadingChanged();
  void message(const QString& text);
  // After a record change was written, or failed; the catalogue is then what the file holds.
  void recordsWritten();

 private:
  class StoreDelegate;
  void storeDidChange(PluginStore& store);
  void dropUnsafeShortcuts();
  void finishWrite(RecordWriter::Outcome outcome);
  void readRecords();
  void rebuildStore();
  void takeFolders(PluginFolders folders, const std::vector<std::string>& tree);
  void setLoading(bool loading);
  void reloadRecords();
  void watchPluginFolders(const std::vector<std::string>& tree);
  void takeChanges();

  AppPaths paths_;
  std::optional<NotesFolder> notesFolder_;
  QStringList noteFileNames_;
  std::shared_ptr<PluginStore> store_;
  std::shared_ptr<StoreDelegate> delegate_;
  std::vector<std::string> loadErrors_;
  PluginFolders folders_;
  // The records the store is built from: the file's as last read or written, with the app's
  // own changes on their way.
  std::vector<InstalledPlugin> records_;
  // The records as the file last held them when read or written here.
  std::vector<InstalledPlugin> confirmedRecords_;
  QString catalogueError_;
  QString startupMessage_;
  QSettings settings_;
  std::unique_ptr<PluginRunner> runner_;
  std::optional<CatalogueWatcher> pluginWatcher_;  // the plugin folders and the record file
  QSocketNotifier* pluginNotifier_ = nullptr;
  QFileSystemWatcher notesWatcher_;
  QTimer pluginReload_;
  QTimer recordsReload_;
  // Loading has a thread of its own: it never waits behind a change that waits for the lock.
  QThreadPool loader_;
  // Every record change, uninstall and install, in the order given.
  std::unique_ptr<RecordWriter> writer_;
  bool loading_ = false;
  bool loadAgain_ = false;
  // Loads started off this thread so far, and who waits for a load from a given one on.
  int loadsStarted_ = 0;
  std::vector<std::pair<int, std::function<void()>>> afterLoad_;
  // The first load has yet to come in: the stored shortcuts are checked then.
  bool firstLoad_ = true;
  // Counts the loads done on the window's thread: the result of a load in the background
  // that started before one of them is older than what the window holds, and is dropped.
  int foregroundLoads_ = 0;
  int pendingWrites_ = 0;
  QList<QPointer<MainWindow>> windows_;
};

}  // namespace quillantra::notes
