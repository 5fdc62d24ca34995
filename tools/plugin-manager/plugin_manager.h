// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra/host/catalogue_watcher.h"
#include "quillantra/host/record_writer.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/record_file.h"
#include "quillantra/presentation/consent_text.h"
#include "quillantra/presentation/plugin_view_model.h"
#include "quillantra/store/installed_plugin.h"
#include "shortcut_file.h"

namespace quillantra::manager {

struct PluginManagerOptions {
  std::vector<std::string> builtInFolders;
  std::vector<std::string> userFolders;
  // The record file of the enabled plugins; none means nothing is recorded.
  std::string stateFile;
  // How long a change waits for the record file's lock before it gives up.
  std::chrono::milliseconds recordLockWait = kRecordFileLockWait;
  // A folder of trusted public keys (.pub files) that name a package's signer; none trusts no
  // key.
  std::string trustedKeys = {};
};

// The management screen as a window over the plugin folders and the record file. Enable,
// Re-Enable and Disable change the record file off the window's thread: under its lock the
// records are read as they are on disk then, only the clicked plugin's change is applied, and
// the result is written (nothing while a plugin folder cannot be listed, nothing when the lock
// stays held by another program); the window then shows what the file holds. Uninstall removes
// a user plugin's record and moves its folder into the ".trash" folder beside it once the user
// confirmed. Install Plugin… installs a package or a plugin folder into the last user folder
// with the host kit's checks, replacing a plugin of the same name only after a question. Every
// change goes through one writer, in the order the user made it, so that an uninstall never
// overtakes an enable still waiting for the lock. The plugin folders and the record file's
// folder are watched (one watch per folder): another writer's change of the records shows at
// once, and a changed plugin folder is loaded again off the window's thread while the list
// stays usable. Recorded shortcuts are kept in the manager's own settings file beside the
// record file (ShortcutFile).
class PluginManager : public QWidget {
  Q_OBJECT

 public:
  // Asked before a plugin is uninstalled; true goes ahead.
  using Confirmation = std::function<bool(QWidget* parent, const PluginViewModel& plugin)>;
  // Asked before a plugin is enabled or re-enabled, with what it is granted; true goes ahead.
  using Consent = std::function<bool(QWidget* parent, const ConsentText& text)>;
  // Asked when a plugin of the same name is installed already, with its title; true replaces
  // it (disabled, its folder moved to the trash).
  using ReplaceQuestion = std::function<bool(QWidget* parent, const QString& title)>;
  // Asks which package or plugin folder to install; empty for none.
  using SourceChooser = std::function<QString(QWidget* parent)>;

  // Reads the record file first: one that cannot be used is the error, and nothing is shown
  // or written. Plugin folders that fail to load are skipped and named in the message line.
  [[nodiscard]] static std::expected<std::unique_ptr<PluginManager>, std::string> open(
      PluginManagerOptions options);
  ~PluginManager() override;

  [[nodiscard]] PluginListViewController& list() const { return *list_; }
  // The message line: what failed since the last change, empty when nothing did.
  [[nodiscard]] QString message() const { return messageLabel_->text(); }

  void setConfirmation(Confirmation confirmation) { confirmation_ = std::move(confirmation); }
  void setConsent(Consent consent) { consent_ = std::move(consent); }
  void setReplaceQuestion(ReplaceQuestion question) { replaceQuestion_ = std::move(question); }
  void setSourceChooser(SourceChooser chooser) { sourceChooser_ = std::move(chooser); }

  // Installs the package file or plugin folder at `source` as Install Plugin… does, and shows
  // the catalogue then; false, with the reason in the message line, when nothing was installed.
  bool installPluginFrom(const QString& source);

  // Loads the catalogue again from the folders and the record file off the window's thread,
  // and shows it when it is in (reloaded follows); changes on disk are taken in the same way by
  // the watch.
  void reload();
  // Whether plugins are being loaded now; the list says so meanwhile.
  [[nodiscard]] bool loading() const { return loading_; }
  // Returns once no load is under way, handling events meanwhile; for the command line's
  // --select and --screenshot, which need the catalogue.
  void waitForLoad();
  // Whether record changes are still on their way to the file.
  [[nodiscard]] bool writingRecords() const { return pendingWrites_ > 0; }

 signals:
  // After every rebuild of the catalogue.
  void reloaded();
  // After a record change was written, or failed; the window shows what the file holds.
  void recordsWritten();

 private:
  class Catalogue;

  explicit PluginManager(PluginManagerOptions options, std::vector<InstalledPlugin> records);
  void takeFolders(PluginFolders folders);
  void rebuild();
  void showOverview();
  void storeDidChange();
  void finishWrite(RecordWriter::Outcome outcome);
  void finishUninstall(RecordWriter::Outcome outcome);
  // Posts a writer's completion to this window's thread.
  RecordWriter::Completion onWindowThread(void (PluginManager::*finish)(RecordWriter::Outcome));
  void chooseAndInstall();
  // Shows the install's outcome in the message line and gives `installed`.
  bool reportInstall(const QString& text, bool installed = false);
  void reloadInBackground();
  // Starts a load of the folders, watching them as it goes, on the loader's thread.
  void startLoad();
  void reloadRecords();
  void uninstall(const PluginIdentifier& identifier);
  void enable(const PluginIdentifier& identifier);
  void takeChanges();
  [[nodiscard]] std::string titleOf(const PluginIdentifier& id) const;
  void showMessages();
  void setMessage(const QString& text);

  PluginManagerOptions options_;
  // The records the store is built from: the file's as last read or written, with this
  // window's own changes on their way.
  std::vector<InstalledPlugin> records_;
  // The records as the file last held them when read or written here.
  std::vector<InstalledPlugin> confirmedRecords_;
  PluginFolders folders_;
  std::shared_ptr<Catalogue> catalogue_;
  QPushButton* installButton_ = nullptr;
  PluginListViewController* list_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  std::optional<CatalogueWatcher> watcher_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer reloadTimer_;
  QTimer recordsTimer_;
  Confirmation confirmation_;
  Consent consent_;
  ReplaceQuestion replaceQuestion_;
  SourceChooser sourceChooser_;
  QStringList loadErrors_;
  QString recordError_;
  ShortcutFile shortcuts_;
  QString shortcutError_;
  // Why the last uninstall failed, until the next one.
  QString actionError_;
  // Whether the line naming the shortcuts dropped at start still shows: until the next one
  // is recorded.
  bool showDroppedShortcuts_ = true;
  bool allListed_ = true;
  // Loading has a thread of its own: it never waits behind a change that waits for the lock.
  QThreadPool loader_;
  std::unique_ptr<RecordWriter> writer_;
  bool loading_ = false;
  bool loadAgain_ = false;
  int pendingWrites_ = 0;
};

}  // namespace quillantra::manager
