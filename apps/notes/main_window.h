// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "effect_applier.h"
#include "input_snapshot.h"
#include "quillantra/plugin/plugin_identifier.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStringListModel;
class QTabWidget;

namespace quillantra::notes {

class NotesApplication;
class NoteEditor;

// One window of the app: the filtered note list beside tabs of note editors, the Plugins
// menu, and a status bar with the run's busy indicator and its Cancel button.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(NotesApplication& app);
  ~MainWindow() override;

  enum class OpenIn { currentTab, newTab };
  // Shows the note: its tab if this window has one; otherwise in the current tab (unless that
  // one has unsaved edits) or in a new tab. Null when the note cannot be read.
  NoteEditor* openNote(const QString& fileName, OpenIn where);

  [[nodiscard]] NoteEditor* currentEditor() const;
  [[nodiscard]] NoteEditor* editorFor(const QString& fileName) const;
  [[nodiscard]] QList<NoteEditor*> editors() const;
  [[nodiscard]] bool hasUnsavedEdits(const QString& fileName) const;
  // Shows the note's content from disk in its editor, unless it has unsaved edits.
  void reloadNote(const QString& fileName);
  // Writes the editor's note; shows why when it cannot.
  bool save(NoteEditor* editor);

  [[nodiscard]] QStringList selectedNotes() const;
  void setSelectedNotes(const QStringList& fileNames);

  // What a run started now would see. `selection` stands for the editor's selected text.
  [[nodiscard]] InputSnapshot snapshot(const std::optional<QString>& selection = {}) const;

  // Runs the plugin as its menu action does: on the runner's thread, then the effects applied
  // to this window. `finished` hears how it went; with `interactive`, a failed run is also
  // shown in a dialog titled with the plugin's title.
  void runPlugin(const PluginIdentifier& id, std::function<void(const RunReport&)> finished = {},
                 bool interactive = true, const std::optional<QString>& selection = {});

  void showMessage(const QString& text);
  // Offers the text on the clipboard beside the message shown last (a refused insertion's).
  void offerText(const QString& text);
  [[nodiscard]] QPushButton* copyTextButton() const { return copyTextButton_; }
  void showPreferences();
  // "Plugin Console": the last run's console output and warnings, in a window of its own.
  void showPluginConsole();

  [[nodiscard]] QMenu* pluginsMenu() const { return pluginsMenu_; }
  // The plugin's menu action that runs it; null when it is not runnable.
  [[nodiscard]] QAction* pluginAction(const PluginIdentifier& id) const;
  // The greyed menu item of a plugin that needs re-enabling; null for any other.
  [[nodiscard]] QAction* stalePluginAction(const PluginIdentifier& id) const;
  // "Run Plugin…": the runnable plugins in a filterable list.
  void showRunPluginDialog();
  [[nodiscard]] QPushButton* cancelButton() const { return cancelButton_; }
  [[nodiscard]] QLabel* busyLabel() const { return busyLabel_; }
  [[nodiscard]] QLineEdit* filterField() const { return filter_; }
  [[nodiscard]] QListView* noteList() const { return list_; }
  [[nodiscard]] QTabWidget* tabs() const { return tabs_; }
  [[nodiscard]] NotesApplication& app() const { return app_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void rebuildPluginsMenu();
  void refreshList();
  void setBusy(bool busy, const QString& title);
  void updateTabTitle(NoteEditor* editor);
  bool closeTab(int index);
  NoteEditor* makeEditor(const QString& fileName);

  NotesApplication& app_;
  QStringListModel* notesModel_;
  QSortFilterProxyModel* filtered_;
  QLineEdit* filter_;
  QListView* list_;
  QTabWidget* tabs_;
  QMenu* pluginsMenu_ = nullptr;
  QList<QObject*> pluginShortcuts_;
  QLabel* busyLabel_;
  QProgressBar* busyIndicator_;
  QPushButton* cancelButton_;
  QPushButton* copyTextButton_;
  QString offeredText_;
  QPointer<QWidget> preferences_;
  QPointer<QWidget> pluginConsole_;
};

}  // namespace quillantra::notes
