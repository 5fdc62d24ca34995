// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/consent_text.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace quillantra {
class PluginListViewController;
}

namespace quillantra::notes {

class NotesApplication;

// Preferences, with its Plugins page: the plugin-management screen over the app's catalogue
// (its buttons reach the store of the moment; Uninstall moves a user plugin to the trash
// folder once the user confirmed; a recorded shortcut is kept in the app's settings) and the
// Install Plugin… button.
// Asks whether an installed plugin of the same name is to be replaced.
bool askToReplace(QWidget* parent, const QString& title);

// Asks for what to install: a plugin package (.qplugin), or a plugin folder by its
// manifest.json. Empty when the user cancelled.
[[nodiscard]] QString chooseInstallSource(QWidget* parent);

class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  // Asked before a plugin is uninstalled, with its title; true goes ahead.
  using Confirmation = std::function<bool(QWidget* parent, const QString& title)>;

  PreferencesDialog(NotesApplication& app, QWidget* parent = nullptr);
  ~PreferencesDialog() override;

  [[nodiscard]] QTabWidget* pages() const { return pages_; }
  [[nodiscard]] PluginListViewController& screen() const { return *screen_; }
  [[nodiscard]] QLabel* messageLabel() const { return message_; }
  void setConfirmation(Confirmation confirmation) { confirmation_ = std::move(confirmation); }
  // Asked before an installed plugin of the same name is replaced; true replaces it.
  void setReplaceQuestion(Confirmation question) { replaceQuestion_ = std::move(question); }
  // Asked before a plugin is enabled or re-enabled, with what it is granted; true enables it.
  using Consent = std::function<bool(QWidget* parent, const ConsentText& text)>;
  void setConsent(Consent consent) { consent_ = std::move(consent); }

  // Asks for a folder and installs the plugin in it.
  void installPlugin();
  // Called once an install is over: whether the plugin is in the catalogue now.
  using InstallDone = std::function<void(bool installed)>;
  // Installs the plugin package or folder at `source` off the window's thread (the Install
  // Plugin… button waits meanwhile); when it is refused or fails, the reason is shown below
  // the screen. `done` follows on this thread, also for a refusal at once.
  void installPluginFrom(const QString& source, InstallDone done = {});

 private:
  class Handler;
  void refresh();
  void uninstall(const PluginIdentifier& id);
  void enable(const PluginIdentifier& id);
  void setMessage(const QString& text);

  NotesApplication& app_;
  QTabWidget* pages_;
  PluginListViewController* screen_;
  QLabel* message_;
  QPushButton* installButton_;
  std::shared_ptr<Handler> handler_;
  Confirmation confirmation_;
  Confirmation replaceQuestion_;
  Consent consent_;
};

}  // namespace quillantra::notes
