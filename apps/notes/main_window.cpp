// SPDX-License-Identifier: MIT
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QStringListModel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "note_editor.h"
#include "notes_application.h"
#include "plugin_console_window.h"
#include "preferences_dialog.h"
#include "quillantra-qt/display_text.h"
#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/window_size.h"
#include "run_failure_dialog.h"
#include "run_plugin_dialog.h"
#include "tracked_range.h"

namespace quillantra::notes {
namespace {

// Implements a notes window: a filterable list beside a tab per open note, with menus that run
// plugins. Notes are read and saved through the app's notes folder, and the app's signals bring
// list and menu up to date. A run takes a snapshot of the editors, goes to the runner that all
// windows share, and comes back through a callback that applies the effects and reports the
// outcome. The window can be closed while a run is under way, so that callback checks that it
// still exists. Editors belong to their tabs and are deleted explicitly when a tab goes.
constexpr char kPluginIdProperty[] = "quillantraPluginId";
// Set beside the identifier on each plugin's action. Other menu items lack it and read as false,
// so setBusy() leaves them alone.
constexpr char kRunnableProperty[] = "quillantraRunnable";

QString unsavedMarker() { return QStringLiteral(" \u2022"); }

// A plugin's title as one line of a menu, a list or a message; the manifest keeps it whole.
QString shownTitle(const PluginState& state) {
  return displayLine(QString::fromStdString(state.plugin().manifest().title()));
}

// A menu item's text shows "&" as itself rather than taking it for a mnemonic.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

MainWindow::MainWindow(NotesApplication& app)
    : app_(app),
      notesModel_(new QStringListModel(this)),
      filtered_(new QSortFilterProxyModel(this)),
      filter_(new QLineEdit),
      list_(new QListView),
      tabs_(new QTabWidget),
      busyLabel_(new QLabel),
      busyIndicator_(new QProgressBar),
      cancelButton_(new QPushButton(tr("Cancel"))),
      copyTextButton_(new QPushButton(tr("Copy the Text"))) {
  // An accepted close deletes the window, so callbacks that may arrive later hold it through a
  // QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  // The platform adds the application's name: the title itself names the note.
  setWindowTitle(QString());
  // closeEvent() stores the size under the same key.
  fitWindowToScreen(*this, QSize(1000, 640), QStringLiteral("notes"));

  filtered_->setSourceModel(notesModel_);
  filtered_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  filter_->setPlaceholderText(tr("Filter notes"));
  filter_->setClearButtonEnabled(true);
  filter_->setAccessibleName(tr("Filter notes"));
  connect(filter_, &QLineEdit::textChanged, filtered_,
          &QSortFilterProxyModel::setFilterFixedString);
  // The view shows the proxy, so row numbers taken from the list are filtered rows, not positions
  // in notesModel_.
  list_->setModel(filtered_);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setAccessibleName(tr("Notes"));
  connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
    openNote(index.data().toString(), OpenIn::currentTab);
  });

  auto* side = new QWidget;
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(6, 6, 0, 6);
  sideLayout->addWidget(filter_);
  sideLayout->addWidget(list_);

  tabs_->setTabsClosable(true);
  tabs_->setDocumentMode(true);
  tabs_->setMovable(true);
  connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) { closeTab(index); });
  // Does nothing when the last tab goes; closeTab() resets the title in that case.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    if (NoteEditor* editor = currentEditor()) updateTabTitle(editor);
  });

  auto* splitter = new QSplitter;
  splitter->addWidget(side);
  splitter->addWidget(tabs_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 740});
  setCentralWidget(splitter);

  // An empty range makes the bar show activity without a percentage, as the length of a run is
  // unknown.
  busyIndicator_->setRange(0, 0);
  busyIndicator_->setMaximumWidth(120);
  busyIndicator_->setTextVisible(false);
  cancelButton_->setAccessibleName(tr("Cancel the plugin run"));
  // A text that a refused effect would have inserted, offered until the message goes.
  copyTextButton_->setObjectName(QStringLiteral("copyTextButton"));
  copyTextButton_->hide();
  statusBar()->addWidget(copyTextButton_);
  connect(copyTextButton_, &QPushButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(offeredText_);
    statusBar()->showMessage(tr("The text is on the clipboard."), 15000);
    copyTextButton_->hide();
  });
  // An empty message means that the last one timed out or was cleared, and the offer goes with it.
  connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
    if (message.isEmpty()) copyTextButton_->hide();
  });
  statusBar()->addPermanentWidget(busyLabel_);
  statusBar()->addPermanentWidget(busyIndicator_);
  statusBar()->addPermanentWidget(cancelButton_);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { app_.runner().cancel(); });
  // Lets a window opened during a run show that run from the start. The menus do not exist yet,
  // which is why setBusy() checks for pluginsMenu_.
  setBusy(app_.runner().busy(), app_.runner().busyTitle());
  connect(&app_.runner(), &PluginRunner::busyChanged, this, &MainWindow::setBusy);

  buildMenus();
  refreshList();
  connect(&app_, &NotesApplication::notesChanged, this, &MainWindow::refreshList);
  connect(&app_, &NotesApplication::pluginsChanged, this, &MainWindow::rebuildPluginsMenu);
  connect(&app_, &NotesApplication::pluginsLoadingChanged, this, &MainWindow::rebuildPluginsMenu);
  connect(&app_, &NotesApplication::message, this, &MainWindow::showMessage);
  // Shown only by a window built while the app lists none, so that later windows do not repeat it.
  if (!app_.startupMessage().isEmpty() && app_.windows().isEmpty()) {
    showMessage(app_.startupMessage());
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* newWindow = file->addAction(tr("New &Window"));
  newWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  connect(newWindow, &QAction::triggered, this, [this] { app_.newWindow()->show(); });
  QAction* save = file->addAction(tr("&Save"));
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, [this] {
    // The `this->` is needed because the local action named `save` hides the member function.
    if (NoteEditor* editor = currentEditor()) this->save(editor);
  });
  QAction* closeTabAction = file->addAction(tr("&Close Tab"));
  closeTabAction->setShortcut(QKeySequence::Close);
  connect(closeTabAction, &QAction::triggered, this, [this] {
    if (tabs_->currentIndex() >= 0) closeTab(tabs_->currentIndex());
  });
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"));
  quit->setShortcut(QKeySequence::Quit);
  // Closing the windows, rather than quitting directly, goes through closeEvent() and its
  // questions about unsaved changes.
  connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  QAction* preferences = edit->addAction(tr("&Preferences…"));
  preferences->setShortcut(QKeySequence::Preferences);
  connect(preferences, &QAction::triggered, this, &MainWindow::showPreferences);

  pluginsMenu_ = menuBar()->addMenu(tr("&Plugins"));
  rebuildPluginsMenu();
}

// Rebuilds the whole menu from the app's current plugins. Actions obtained earlier from
// pluginAction() or stalePluginAction() are deleted here, so callers must not keep them across a
// rebuild.
void MainWindow::rebuildPluginsMenu() {
  pluginsMenu_->clear();
  // clear() removes the actions but not the letter sub-menus, which are child widgets. Left
  // behind, they would pile up and their old actions would still be found by pluginAction().
  qDeleteAll(pluginsMenu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  // These belong to the window, not to the menu, so clearing the menu does not remove them.
  qDeleteAll(pluginShortcuts_);
  pluginShortcuts_.clear();
  // A rebuild can happen during a run, and the new actions must then start out disabled.
  const bool busy = app_.runner().busy();
  // Runnable plugins and those that need re-enabling, together by title: one that changed on
  // disk stays where the user looks for it, greyed, saying why.
  std::vector<std::pair<PluginState, bool>> entries;
  for (PluginState& state : app_.runnablePlugins()) entries.emplace_back(std::move(state), true);
  const auto stale = app_.pluginsNeedingReEnabling();
  for (const PluginState& state : stale) entries.emplace_back(state, false);
  // The sort is stable, so of two equal titles the runnable plugin stays ahead of the one that
  // needs re-enabling.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return QString::localeAwareCompare(shownTitle(a.first), shownTitle(b.first)) < 0;
  });
  // Past a screenful, one sub-menu per first letter.
  constexpr std::size_t kFlatMenuLimit = 20;
  // 20 entries still make a flat menu; the 21st switches to sub-menus.
  const bool grouped = entries.size() > kFlatMenuLimit;
  QMenu* letterMenu = nullptr;
  QString letter;
  for (const auto& [state, runnable] : entries) {
    const PluginIdentifier id = state.id();
    const QString title = shownTitle(state);
    QMenu* into = pluginsMenu_;
    if (grouped) {
      // "apple" goes under "A"; "3D view" and an empty title go under "#".
      const QString first = title.isEmpty() ? QStringLiteral("#") : title.left(1).toUpper();
      const QString key = first.at(0).isLetter() ? first : QStringLiteral("#");
      // A sub-menu is started when the key differs from the previous entry's, so the grouping
      // relies on the sort above.
      if (letterMenu == nullptr || key != letter) {
        letter = key;
        letterMenu = pluginsMenu_->addMenu(key);
        letterMenu->setObjectName(QStringLiteral("pluginLetterMenu"));
      }
      into = letterMenu;
    }
    QAction* action = into->addAction(menuText(title));
    action->setProperty(kPluginIdProperty, QString::fromStdString(id.rawValue()));
    action->setProperty(kRunnableProperty, runnable);
    if (runnable) {
      action->setShortcut(app_.shortcut(id));
      action->setEnabled(!busy);
      connect(action, &QAction::triggered, this, [this, id] { runPlugin(id); });
      continue;
    }
    const QString why = tr("“%1” changed on disk after it was enabled; re-enable it in Preferences "
                           "to run it.")
                            .arg(title);
    action->setEnabled(false);
    action->setStatusTip(why);
    action->setToolTip(why);
    // Its shortcut, if it has one, only says why.
    const QKeySequence keys = app_.shortcut(id);
    if (keys.isEmpty()) continue;
    // A disabled action does not react to its keys, so a separate shortcut on the window takes
    // them and gives the explanation.
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, title] {
      showMessage(tr("“%1” was not run: its files changed after it was enabled. Re-enable it in "
                     "Preferences → Plugins to run it.")
                      .arg(title));
    });
    pluginShortcuts_.append(shortcut);
  }
  if (app_.pluginsLoading() && entries.empty()) {
    // The first load is on its way; the menu fills in when it is done.
    QAction* loading = pluginsMenu_->addAction(tr("Loading plugins…"));
    loading->setObjectName(QStringLiteral("loadingPluginsAction"));
    loading->setEnabled(false);
  }
  if (!pluginsMenu_->isEmpty()) pluginsMenu_->addSeparator();
  QAction* runAction = pluginsMenu_->addAction(tr("&Run Plugin…"));
  runAction->setObjectName(QStringLiteral("runPluginAction"));
  runAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  connect(runAction, &QAction::triggered, this, &MainWindow::showRunPluginDialog);
  QAction* consoleAction = pluginsMenu_->addAction(tr("Plugin &Console"));
  consoleAction->setObjectName(QStringLiteral("pluginConsoleAction"));
  connect(consoleAction, &QAction::triggered, this, &MainWindow::showPluginConsole);
  if (!stale.empty()) {
    QAction* review = pluginsMenu_->addAction(tr("Re&view in Preferences…"));
    review->setObjectName(QStringLiteral("reviewPluginsAction"));
    // The identifier is copied into the capture because `stale` is gone by the time the item is
    // chosen.
    connect(review, &QAction::triggered, this, [this, id = stale.front().id()] {
      showPreferences();
      if (auto* preferences = findChild<PreferencesDialog*>()) {
        preferences->screen().selectPlugin(id);
      }
    });
  }
  QAction* install = pluginsMenu_->addAction(tr("&Install Plugin…"));
  connect(install, &QAction::triggered, this, [this] {
    const QString folder = chooseInstallSource(this);
    if (folder.isEmpty()) return;
    QPointer<MainWindow> self(this);
    // Serves both the error that installPlugin() returns directly and one it passes to the
    // callback, when the window may already be closed. No error means no dialog.
    const auto failed = [self](const std::optional<QString>& error) {
      if (self && error) QMessageBox::warning(self, tr("Install Plugin"), *error);
    };
    failed(app_.installPlugin(
        folder, [this](const QString& title) { return askToReplace(this, title); }, failed));
  });
  QAction* manage = pluginsMenu_->addAction(tr("&Manage Plugins…"));
  connect(manage, &QAction::triggered, this, &MainWindow::showPreferences);
}

// Offers only plugins that can run now; those that need re-enabling are left out.
void MainWindow::showRunPluginDialog() {
  QList<RunPluginDialog::Entry> entries;
  for (const PluginState& state : app_.runnablePlugins()) {
    entries.push_back({state.id(), shownTitle(state)});
  }
  auto* dialog = new RunPluginDialog(std::move(entries), this);
  connect(dialog, &RunPluginDialog::runRequested, this,
          [this](const PluginIdentifier& id) { runPlugin(id); });
  dialog->open();
}

// The search is recursive, so it also reaches actions inside the letter sub-menus. The runnable
// flag is compared too, because a plugin that needs re-enabling carries its identifier in the same
// way.
QAction* MainWindow::pluginAction(const PluginIdentifier& id) const {
  const QString raw = QString::fromStdString(id.rawValue());
  for (QAction* action : pluginsMenu_->findChildren<QAction*>()) {
    if (action->property(kPluginIdProperty).toString() == raw &&
        action->property(kRunnableProperty).toBool()) {
      return action;
    }
  }
  return nullptr;
}

QAction* MainWindow::stalePluginAction(const PluginIdentifier& id) const {
  const QString raw = QString::fromStdString(id.rawValue());
  for (QAction* action : pluginsMenu_->findChildren<QAction*>()) {
    if (action->property(kPluginIdProperty).toString() == raw &&
        !action->property(kRunnableProperty).toBool()) {
      return action;
    }
  }
  return nullptr;
}

// Replacing the string list resets the model and clears the selection, so the selection is saved
// by name and restored. Names no longer in the list drop out.
void MainWindow::refreshList() {
  const QStringList selected = selectedNotes();
  notesModel_->setStringList(app_.noteFileNames());
  setSelectedNotes(selected);
}

// The selection model promises no order, so rows are sorted: choosing the third note and then the
// first gives first, third. The snapshot depends on this list order.
QStringList MainWindow::selectedNotes() const {
  QModelIndexList rows = list_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList names;
  for (const QModelIndex& row : rows) names << row.data().toString();
  return names;
}

// Replaces the selection in one step. Names that are unknown or hidden by the filter are skipped,
// and an empty list clears the selection.
void MainWindow::setSelectedNotes(const QStringList& fileNames) {
  QItemSelection selection;
  for (int row = 0; row < filtered_->rowCount(); ++row) {
    const QModelIndex index = filtered_->index(row, 0);
    if (fileNames.contains(index.data().toString())) selection.select(index, index);
  }
  list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Null when no tab is open.
NoteEditor* MainWindow::currentEditor() const {
  return qobject_cast<NoteEditor*>(tabs_->currentWidget());
}

QList<NoteEditor*> MainWindow::editors() const {
  QList<NoteEditor*> list;
  for (int i = 0; i < tabs_->count(); ++i) {
    if (auto* editor = qobject_cast<NoteEditor*>(tabs_->widget(i))) list.append(editor);
  }
  return list;
}

NoteEditor* MainWindow::editorFor(const QString& fileName) const {
  for (NoteEditor* editor : editors()) {
    if (editor->fileName() == fileName) return editor;
  }
  return nullptr;
}

// Looks at this window's tabs only; a note can be open in another window as well.
bool MainWindow::hasUnsavedEdits(const QString& fileName) const {
  NoteEditor* editor = editorFor(fileName);
  return editor != nullptr && editor->hasUnsavedEdits();
}

// Returns an editor that has no parent yet, which the caller must put into a tab, or null after
// showing the reason in the status bar.
NoteEditor* MainWindow::makeEditor(const QString& fileName) {
  const std::string path = app_.notesFolder().pathOf(fileName.toStdString());
  // Far more bytes than the editor takes characters is refused unread.
  if (QFileInfo(QString::fromStdString(path)).size() > 4 * NoteEditor::maxCharacters) {
    showMessage(tr("%1 was not opened: it is larger than the editor takes").arg(fileName));
    return nullptr;
  }
  auto content = app_.notesFolder().readNote(fileName.toStdString());
  if (!content) {
    showMessage(QString::fromStdString(content.error().describe()));
    return nullptr;
  }
  const QString text = QString::fromStdString(*content);
  // The size test above is only a coarse limit in bytes, so the decoded text is checked as well.
  if (const auto why = NoteEditor::refusal(text)) {
    showMessage(tr("%1 was not opened: %2").arg(fileName, *why));
    return nullptr;
  }
  auto* editor = new NoteEditor(fileName, text);
  connect(editor->document(), &QTextDocument::modificationChanged, this,
          [this, editor] { updateTabTitle(editor); });
  return editor;
}

// Within a window a note has at most one tab: if it is open already, that tab comes forward and
// `where` plays no part.
NoteEditor* MainWindow::openNote(const QString& fileName, OpenIn where) {
  if (NoteEditor* open = editorFor(fileName)) {
    tabs_->setCurrentWidget(open);
    return open;
  }
  // Made before any tab is touched, so a note that cannot be opened leaves the current one in
  // place.
  NoteEditor* editor = makeEditor(fileName);
  if (editor == nullptr) return nullptr;
  NoteEditor* current = currentEditor();
  // The current tab is reused only if it holds no unsaved edits; otherwise the note gets a tab of
  // its own, even for OpenIn::currentTab.
  if (where == OpenIn::currentTab && current != nullptr && !current->hasUnsavedEdits()) {
    const int index = tabs_->indexOf(current);
    tabs_->removeTab(index);
    // removeTab() takes the page out without deleting it. Deletion waits for the event loop, since
    // a signal of this editor may still be being handled.
    current->deleteLater();
    tabs_->insertTab(index, editor, fileName);
  } else {
    tabs_->addTab(editor, fileName);
  }
  tabs_->setCurrentWidget(editor);
  updateTabTitle(editor);
  editor->setFocus();
  return editor;
}

// Brings an open tab in line with the file. Unsaved edits win over the disk, and a file that
// cannot be read leaves the tab as it was.
void MainWindow::reloadNote(const QString& fileName) {
  NoteEditor* editor = editorFor(fileName);
  if (editor == nullptr || editor->hasUnsavedEdits()) return;
  auto content = app_.notesFolder().readNote(fileName.toStdString());
  if (!content) return;
  const QString text = QString::fromStdString(*content);
  if (const auto why = NoteEditor::refusal(text)) {
    // The tab keeps what it showed; saving it would undo the change on disk, so it is closed.
    showMessage(tr("%1 changed on disk and was closed: %2").arg(fileName, *why));
    const int index = tabs_->indexOf(editor);
    tabs_->removeTab(index);
    editor->deleteLater();
    return;
  }
  editor->reload(text);
}

void MainWindow::updateTabTitle(NoteEditor* editor) {
  // closeTab() passes null after closing the last tab, which clears the title and the modified
  // state.
  if (editor == nullptr && tabs_->count() == 0) {
    setWindowTitle(QString());
    setWindowModified(false);
    return;
  }
  // An editor that is not in a tab, or null, has no index and is ignored.
  const int index = tabs_->indexOf(editor);
  if (index < 0) return;
  tabs_->setTabText(index, editor->fileName() + (editor->hasUnsavedEdits() ? unsavedMarker() : ""));
  const QList<NoteEditor*> all = editors();
  NoteEditor* current = currentEditor();
  // Qt replaces "[*]" with the platform's mark for changes while the window is set as modified,
  // and removes it otherwise.
  setWindowTitle(current != nullptr ? current->fileName() + QStringLiteral("[*]") : QString());
  // The mark covers all tabs of the window, not just the one in front.
  setWindowModified(
      std::any_of(all.begin(), all.end(), [](NoteEditor* e) { return e->hasUnsavedEdits(); }));
}

// False means that nothing was marked as saved; closeTab() then keeps the tab and its text.
bool MainWindow::save(NoteEditor* editor) {
  auto saved = app_.notesFolder().saveNote(editor->fileName().toStdString(),
                                           editor->toPlainText().toStdString());
  if (!saved) {
    const QString error = QString::fromStdString(saved.error().describe());
    showMessage(error);
    QMessageBox::warning(this, tr("Save"), error);
    return false;
  }
  // Only after the write succeeded. The app is told last, when this editor no longer counts as
  // having unsaved edits.
  editor->markSaved();
  showMessage(tr("Saved %1").arg(editor->fileName()));
  app_.noteDidChange(editor->fileName());
  return true;
}

// Returns false only when the tab stays: the user cancelled, or chose to save and saving failed.
// closeEvent() uses this to keep the window open.
bool MainWindow::closeTab(int index) {
  auto* editor = qobject_cast<NoteEditor*>(tabs_->widget(index));
  if (editor == nullptr) return true;
  if (editor->hasUnsavedEdits()) {
    const auto answer = QMessageBox::question(
        this, tr("Unsaved Changes"), tr("Save the changes to %1?").arg(editor->fileName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Save && !save(editor)) return false;
  }
  tabs_->removeTab(index);
  editor->deleteLater();
  updateTabTitle(currentEditor());
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Runs from the last tab to the first, because closing one shifts the indexes after it: three
  // tabs are closed as 2, 1, 0.
  for (int i = tabs_->count() - 1; i >= 0; --i) {
    if (!closeTab(i)) {
      event->ignore();
      return;
    }
  }
  rememberWindowSize(*this, QStringLiteral("notes"));
  event->accept();
}

// Copies everything the run may ask for into plain strings, so it must be called on the
// user-interface thread.
InputSnapshot MainWindow::snapshot(const std::optional<QString>& selection) const {
  InputSnapshot snapshot;
  snapshot.notesFolder = app_.notesFolder().path();
  for (const QString& name : app_.noteFileNames()) snapshot.allNotes.push_back(name.toStdString());
  for (const QString& name : selectedNotes()) snapshot.selectedNotes.push_back(name.toStdString());
  // All windows are searched, as a note in the list may be being edited in another one. If two
  // windows hold edits of the same note, the window listed later supplies the text.
  for (MainWindow* window : app_.windows()) {
    for (NoteEditor* editor : window->editors()) {
      if (editor->hasUnsavedEdits()) {
        snapshot.editedTexts[editor->fileName().toStdString()] =
            editor->toPlainText().toStdString();
      }
    }
  }
  if (NoteEditor* editor = currentEditor()) {
    snapshot.currentText = editor->toPlainText().toStdString();
    // The editor's paragraph separators are line feeds in the note.
    QString selected = editor->textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, '\n');
    if (!selected.isEmpty()) snapshot.selectedText = selected.toStdString();
  }
  // A selection passed in overrides the editor's, even if it is empty.
  if (selection) snapshot.selectedText = selection->toStdString();
  return snapshot;
}

// Starts a run and returns without waiting for it. `finished` may be called before this returns,
// when the run is refused at the start, or later from the runner's callback, so callers must cope
// with both. `interactive` only decides whether a failure opens a dialog.
void MainWindow::runPlugin(const PluginIdentifier& id,
                           std::function<void(const RunReport&)> finished, bool interactive,
                           const std::optional<QString>& selection) {
  const auto report = [finished](RunReport r) {
    if (finished) finished(r);
  };
  const auto state = app_.pluginState(id);
  const QString raw = QString::fromStdString(id.rawValue());
  if (!state) return report({false, false, tr("no plugin %1 is loaded").arg(raw), {}});
  const auto runnable = app_.runnablePlugins();
  const bool canRun = std::any_of(runnable.begin(), runnable.end(),
                                  [&](const PluginState& s) { return s.id() == id; });
  if (!canRun) {
    // A plugin that is installed but not runnable changed after it was enabled; the two cases get
    // different messages because the user has to act differently.
    const bool enabled = std::holds_alternative<PluginState::Installed>(state->state());
    return report({false,
                   false,
                   enabled ? tr("the plugin %1 changed on disk after it was enabled and needs "
                                "re-enabling; it was not run")
                                 .arg(raw)
                           : tr("the plugin %1 is not enabled; it was not run").arg(raw),
                   {}});
  }
  const Plugin plugin = state->plugin();
  const QString title = shownTitle(*state);
  QPointer<MainWindow> self(this);
  // The text effect goes where the run's input came from, whatever is current when it ends.
  auto target = std::make_shared<TrackedRange>(currentEditor());
  const bool started = app_.runner().start(
      plugin, snapshot(selection),
      [self, title, report, interactive, target](const RunOutcome& outcome) {
        // Nothing is applied without the window, but the report is still made so that a waiting
        // caller is released.
        if (!self) return report({false, false, tr("the window was closed"), {}});
        if (outcome.kind == RunOutcome::Kind::cancelled) {
          self->showMessage(tr("“%1” was cancelled; nothing was applied").arg(title));
          return report({false, true, tr("the run was cancelled"), {}});
        }
        if (outcome.kind == RunOutcome::Kind::failed) {
          self->showMessage(tr("“%1” failed; nothing was applied").arg(title));
          if (interactive) {
            auto* box = new RunFailureDialog(title, outcome.error, outcome.diagnostics, self);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
          }
          return report({false, false, outcome.error, {}});
        }
        // `ran` is true even if effects were refused; allApplied() tells the two apart.
        RunReport done{true, false, {}, applyEffects(*self, title, outcome.effects, *target)};
        // The status bar holds one message, so with several refusals the last one stays visible.
        // offerText() has to follow showMessage(), which hides the copy button.
        for (const EffectLine& line : done.lines) {
          if (line.applied) continue;
          self->showMessage(title + ": " + line.text);
          if (!line.refusedText.isEmpty()) self->offerText(line.refusedText);
        }
        if (done.lines.isEmpty()) self->showMessage(tr("“%1” asked for no changes").arg(title));
        report(done);
      });
  // The runner takes one run at a time for the whole app, so a run begun in another window also
  // leads here.
  if (!started) report({false, false, tr("another plugin is running"), {}});
}

void MainWindow::setBusy(bool busy, const QString& title) {
  busyLabel_->setText(busy ? tr("Running “%1”…").arg(title) : QString());
  busyLabel_->setVisible(busy);
  busyIndicator_->setVisible(busy);
  cancelButton_->setVisible(busy);
  if (pluginsMenu_ == nullptr) return;
  // Only runnable plugins are switched. Those that need re-enabling stay disabled when the run
  // ends.
  for (QAction* action : pluginsMenu_->findChildren<QAction*>()) {
    if (action->property(kRunnableProperty).toBool()) action->setEnabled(!busy);
  }
}

// Hides the copy button because the offered text belonged to the message being replaced.
void MainWindow::showMessage(const QString& text) {
  statusBar()->showMessage(text, 15000);
  copyTextButton_->hide();
}

void MainWindow::offerText(const QString& text) {
  offeredText_ = text;
  copyTextButton_->show();
}

// Made on first use and then reused; raise() and activateWindow() bring forward a console that is
// already open behind other windows.
void MainWindow::showPluginConsole() {
  if (!pluginConsole_) pluginConsole_ = new PluginConsoleWindow(app_.runner(), this);
  pluginConsole_->show();
  pluginConsole_->raise();
  pluginConsole_->activateWindow();
}

void MainWindow::showPreferences() {
  // The window is the dialog's parent, which lets the re-enabling menu item find it with
  // findChild().
  if (!preferences_) preferences_ = new PreferencesDialog(app_, this);
  preferences_->show();
  preferences_->raise();
  preferences_->activateWindow();
}

}  // namespace quillantra::notes
