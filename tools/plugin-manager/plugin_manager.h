// SPDX-License-Identifier: MIT
#pragma once

#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/presentation/consent_text.h"
#include "quillantra/presentation/plugin_view_model.h"
#include "quillantra/store/installed_plugin.h"

namespace quillantra::manager {

struct PluginManagerOptions {
  std::vector<std::string> builtInFolders;
  std::vector<std::string> userFolders;
  // The record file of the enabled plugins; none means nothing is recorded.
  std::string stateFile;
};

// The management screen as a window over the plugin folders and the record file. Enable,
// Re-Enable and Disable write the record file (under its lock, keeping the records of plugins
// not loaded; nothing while a plugin folder cannot be listed) and show the fresh overview;
// Uninstall moves a user plugin's folder into the
// ".trash" folder beside it once the user confirmed. When a plugin folder changes on disk the
// catalogue is built again from the folders and the record file.
class PluginManager : public QWidget {
  Q_OBJECT

 public:
  // Asked before a plugin is uninstalled; true goes ahead.
  using Confirmation = std::function<bool(QWidget* parent, const PluginViewModel& plugin)>;
  // Asked before a plugin is enabled or re-enabled, with what it is granted; true goes ahead.
  using Consent = std::function<bool(QWidget* parent, const ConsentText& text)>;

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

  // Builds the catalogue again from the folders and the record file and shows it.
  void reload();

 signals:
  // After every rebuild of the catalogue.
  void reloaded();

 private:
  class Catalogue;

  explicit PluginManager(PluginManagerOptions options, std::vector<InstalledPlugin> records);
  void rebuild();
  void showOverview();
  void storeDidChange();
  void uninstall(const PluginIdentifier& identifier);
  void enable(const PluginIdentifier& identifier);
  void watchFolders();
  void setMessage(const QString& text);

  PluginManagerOptions options_;
  std::vector<InstalledPlugin> records_;
  std::shared_ptr<Catalogue> catalogue_;
  PluginListViewController* list_;
  QLabel* messageLabel_;
  QFileSystemWatcher watcher_;
  QTimer reloadTimer_;
  Confirmation confirmation_;
  Consent consent_;
  QStringList loadErrors_;
  PluginFolders folders_;
  bool allListed_ = true;
};

}  // namespace quillantra::manager
