#pragma once

#include <QDialog>

class QLabel;
class QTabWidget;

namespace quillantra::notes {

class NotesApplication;

// Preferences, with the Plugins page: the plugin-management screen over the app's catalogue
// and the Install Plugin… button.
class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  PreferencesDialog(NotesApplication& app, QWidget* parent = nullptr);
  ~PreferencesDialog() override;

  [[nodiscard]] QTabWidget* pages() const { return pages_; }
  // Asks for a folder and installs the plugin in it; a load error is shown in a dialog.
  void installPlugin();
  // Installs the plugin in `folder`; false, with the error shown below the screen, when it
  // does not load or cannot be copied.
  bool installPluginFrom(const QString& folder);
  [[nodiscard]] QLabel* errorLabel() const { return error_; }

 private:
  void refresh();

  NotesApplication& app_;
  QTabWidget* pages_;
  QWidget* pluginsPage_;
  QLabel* error_;
  class Screen;
  Screen* screen_;
};

}  // namespace quillantra::notes
