// SPDX-License-Identifier: MIT
// The app driven as a user drives it, offscreen, on a copy of the example notes and plugins.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTranslator>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "main_window.h"
#include "note_editor.h"
#include "notes_application.h"
#include "plugin_console_window.h"
#include "preferences_dialog.h"
#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/qt_localized_strings.h"
#include "quillantra/host/enabled_files.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/plugin_package.h"
#include "quillantra/host/record_file.h"
#include "run_failure_dialog.h"
#include "run_plugin_dialog.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

// Failures show texts as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace quillantra::notes {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kExamples = QUILLANTRA_SOURCE_DIR "/examples";
const PluginIdentifier kWordCount("org.quillantra.examples.word-count");
const PluginIdentifier kTitleCase("org.quillantra.examples.title-case");
const PluginIdentifier kNotesIndex("org.quillantra.examples.notes-index");
const PluginIdentifier kLinkSelected("org.quillantra.examples.link-selected-notes");
const PluginIdentifier kMergeSelected("org.quillantra.examples.merge-selected");
const PluginIdentifier kTodoCollector("org.quillantra.examples.todo-collector");

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Every entry below `root` with its content, to show that nothing changed anywhere.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      entries[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[relative] = contentOf(entry.path());
    } else {
      entries[relative] = "/";
    }
  }
  return entries;
}

// The examples copied to a temporary folder (notes/, plugins/builtin, plugins/user), every
// plugin enabled, and the app opened on them with one window.
class NotesAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(kExamples + "/notes", root_.pathOf("notes"), fs::copy_options::recursive);
    fs::copy(kExamples + "/plugins", root_.pathOf("plugins"), fs::copy_options::recursive);
    enableEveryPlugin();
    open();
  }
  void TearDown() override {
    app_.reset();
    QApplication::processEvents();
  }

  void open(std::optional<double> timeLimit = 10, bool isolated = true,
            bool waitForPlugins = true) {
    app_.reset();
    AppPaths paths{QString::fromStdString(root_.pathOf("notes")),
                   QString::fromStdString(root_.pathOf("plugins")),
                   QString::fromStdString(root_.pathOf("state/enabled.json"))};
    app_ = std::make_unique<NotesApplication>(paths, timeLimit, isolated);
    ASSERT_EQ(app_->load(), std::nullopt);
    window_ = app_->newWindow();
    if (waitForPlugins) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->pluginsLoading(); }, 30000));
    }
    window_->show();
  }

  void enableEveryPlugin() {
    fs::create_directories(root_.pathOf("state"));
    const auto folders =
        loadPluginFolders({root_.pathOf("plugins/builtin")}, {root_.pathOf("plugins/user")});
    auto store = PluginStore::make(folders.plugins, {});
    for (const auto& state : store->all()) store->enablePlugin(state.id());
    ASSERT_TRUE(
        writeRecordFile(root_.pathOf("state/enabled.json"), updatedRecords({}, store->all())));
  }

  // A user plugin with this manifest output and script, enabled.
  void addEnabledPlugin(const std::string& folder, const std::string& outputJson,
                        const std::string& script,
                        const std::string& inputJson = R"({"notes": [], "text": []})") {
    testsupport::ManifestFields fields;
    fields.name = "com.example." + folder;
    fields.title = "Test " + folder;
    fields.outputJson = outputJson;
    fields.inputJson = inputJson;
    root_.write("plugins/user/" + folder + "/manifest.json", testsupport::manifestJson(fields));
    root_.write("plugins/user/" + folder + "/main.js", script);
    app_->reloadPlugins();
    app_->store()->enablePlugin(PluginIdentifier(fields.name));
    waitForRecords();
  }

  // Until the record changes on their way are written (or failed), and the catalogue is
  // loaded again where they moved plugin folders.
  void waitForRecords() {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !app_->writingRecords() && !app_->pluginsLoading(); }, 30000));
  }

  // Installs through Preferences and waits until the install is over: whether the plugin is
  // in the catalogue then.
  bool installThrough(PreferencesDialog& preferences, const std::string& source) {
    std::optional<bool> installed;
    preferences.installPluginFrom(QString::fromStdString(source),
                                  [&](bool done) { installed = done; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return installed.has_value(); }, 60000));
    return installed.value_or(false);
  }

  // Runs the plugin through its menu action and waits until the run is over.
  void trigger(const PluginIdentifier& id) {
    QAction* action = window_->pluginAction(id);
    ASSERT_NE(action, nullptr) << id.rawValue();
    action->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->runner().busy(); }, 60000));
  }

  // Runs the plugin as the menu action does and gives the report.
  RunReport run(const PluginIdentifier& id) {
    std::optional<RunReport> report;
    window_->runPlugin(id, [&](const RunReport& r) { report = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return report.has_value(); }, 60000));
    return report.value_or(RunReport{});
  }

  NoteEditor* openNote(const QString& name) {
    return window_->openNote(name, MainWindow::OpenIn::currentTab);
  }
  NoteEditor* openNoteInNewTab(const QString& name) {
    return window_->openNote(name, MainWindow::OpenIn::newTab);
  }
  std::string note(const std::string& name) const {
    return contentOf(root_.pathOf("notes/" + name));
  }
  QString statusText() const { return window_->statusBar()->currentMessage(); }
  // Writes what the widget shows to FILE in the folder QUILLANTRA_TEST_SCREENSHOTS names, so
  // that a developer can look at it; nothing when that is unset.
  static void saveScreenshot(QWidget& widget, const QString& file) {
    const QString folder = qEnvironmentVariable("QUILLANTRA_TEST_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(folder + "/" + file)) << file.toStdString();
  }

  void checkTheLastRunsConsole();

  testsupport::TemporaryFolder root_;
  std::unique_ptr<NotesApplication> app_;
  MainWindow* window_ = nullptr;
};

TEST_F(NotesAppTest, TextPluginsInsertAtTheCursorAsOneUndoStep) {
  NoteEditor* editor = openNote("Inbox.txt");
  ASSERT_NE(editor, nullptr);
  const QString original = editor->toPlainText();
  QTextCursor end(editor->document());
  end.movePosition(QTextCursor::End);
  editor->setTextCursor(end);
  trigger(kWordCount);
  EXPECT_EQ(editor->toPlainText(), original + "14 words, 70 characters");
  EXPECT_TRUE(editor->hasUnsavedEdits());
  EXPECT_THAT(window_->tabs()->tabText(0).toStdString(), StartsWith("Inbox.txt "));
  editor->undo();
  EXPECT_EQ(editor->toPlainText(), original);

  // The selection is the input and is replaced.
  QTextCursor first(editor->document());
  first.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  editor->setTextCursor(first);
  trigger(kTitleCase);
  EXPECT_THAT(editor->toPlainText().toStdString(),
              StartsWith("Call the Library About the Overdue Book.\n- [ ] Renew"));

  // Selected notes and the selected text.
  window_->setSelectedNotes(
      {"202012241800 Plugin ideas.md", "Inbox.txt", "20210401091500 Reading notes.md"});
  editor->selectAll();
  editor->insertPlainText("See also");
  editor->selectAll();
  trigger(kLinkSelected);
  EXPECT_EQ(editor->toPlainText(), "See also: [[202012241800]], [[20210401091500]]");
  // Nothing of this reached the disk.
  EXPECT_EQ(note("Inbox.txt"), original.toStdString());
}

// The text effect goes to the range selected when the run began; what the user does while the
// run goes decides whether it still may. The run's outcome is delivered through the event loop,
// so everything done before the wait happens during the run.
TEST_F(NotesAppTest, TheTextEffectLandsWhereTheRunBeganOrNowhere) {
  addEnabledPlugin("bracket", R"({"insertText": true})",
                   "output.insert.text = '[' + input.text.selected + ']';",
                   R"({"notes": [], "text": ["selected"]})");
  const PluginIdentifier bracket("com.example.bracket");
  const auto select = [](NoteEditor* editor, int from, int to) {
    QTextCursor cursor(editor->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
  };
  const struct {
    const char* name;
    std::function<void(NoteEditor* inbox)> during;
    bool applied;
    const char* why;  // in the refusal
  } cases[] = {
      {"another selection and another note current",
       [&](NoteEditor* inbox) {
         select(inbox, 9, 16);
         openNoteInNewTab("Todo.md");
       },
       true, ""},
      {"typing before the range moves it",
       [&](NoteEditor* inbox) {
         QTextCursor start(inbox->document());
         start.insertText(">> ");
       },
       true, ""},
      {"typing into the range",
       [&](NoteEditor* inbox) {
         QTextCursor inside(inbox->document());
         inside.setPosition(2);
         inside.insertText("X");
       },
       false, "the selected text of Inbox.txt was edited during the run"},
      {"closing the note", [&](NoteEditor*) { window_->tabs()->tabCloseRequested(0); }, false,
       "Inbox.txt was closed during the run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (window_->tabs()->count() > 0) {
      auto* editor = qobject_cast<NoteEditor*>(window_->tabs()->widget(0));
      editor->markSaved();
      window_->tabs()->tabCloseRequested(0);
    }
    NoteEditor* inbox = openNote("Inbox.txt");
    ASSERT_NE(inbox, nullptr);
    const QString original = inbox->toPlainText();
    select(inbox, 0, 4);  // "Call"
    std::optional<RunReport> report;
    window_->runPlugin(bracket, [&](const RunReport& r) { report = r; });
    QPointer<NoteEditor> watched(inbox);
    c.during(inbox);
    const QString duringRun = watched ? watched->toPlainText() : QString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return report.has_value(); }, 15000));
    ASSERT_EQ(report->lines.size(), 1);
    EXPECT_EQ(report->lines[0].applied, c.applied) << report->lines[0].text.toStdString();
    if (c.applied) {
      EXPECT_EQ(watched->toPlainText(),
                QString(duringRun).replace(duringRun.indexOf("Call"), 4, "[Call]"));
      watched->undo();  // one step
      EXPECT_EQ(watched->toPlainText(), duringRun);
      if (NoteEditor* todo = window_->editorFor("Todo.md")) {
        EXPECT_FALSE(todo->hasUnsavedEdits());
      }
    } else {
      EXPECT_THAT(report->lines[0].text.toStdString(), HasSubstr(c.why));
      EXPECT_THAT(statusText().toStdString(), HasSubstr(c.why));
      if (watched) {
        EXPECT_EQ(watched->toPlainText(), duringRun);
      }
      // The text that went nowhere is offered on the clipboard.
      ASSERT_TRUE(window_->copyTextButton()->isVisible());
      QTest::mouseClick(window_->copyTextButton(), Qt::LeftButton);
      EXPECT_EQ(QApplication::clipboard()->text(), "[Call]");
    }
    EXPECT_EQ(note("Inbox.txt"), original.toStdString());
  }
}

TEST_F(NotesAppTest, OnlyAPluginWrittenForALaterAppVersionCarriesTheVersionNote) {
  // At the version the app announces, the bundled examples written for it carry no note; the
  // one written for a later major version does.
  const QString before = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion(QStringLiteral(QUILLANTRA_NOTES_VERSION));
  std::set<std::string> noted;
  for (const auto& id :
       {kWordCount, kTitleCase, kNotesIndex, kLinkSelected, kMergeSelected, kTodoCollector}) {
    for (const QString& line : app_->detailLines(id)) {
      if (line.startsWith(QStringLiteral("Written for app version"))) noted.insert(id.rawValue());
    }
  }
  QCoreApplication::setApplicationVersion(before);
  EXPECT_EQ(noted, std::set<std::string>{kLinkSelected.rawValue()});
}

TEST_F(NotesAppTest, TheWindowOpensWhileThePluginsLoadAndSaysSo) {
  // The plugins load off the window's thread: the window is there first, saying so in the
  // Plugins menu and in Preferences, and both fill in when the plugins are in.
  open(10, true, false);
  ASSERT_TRUE(app_->pluginsLoading());
  auto* loading = window_->pluginsMenu()->findChild<QAction*>("loadingPluginsAction");
  ASSERT_NE(loading, nullptr);
  EXPECT_FALSE(loading->isEnabled());
  EXPECT_EQ(window_->pluginAction(kWordCount), nullptr);
  window_->showPreferences();
  auto* preferences = window_->findChild<PreferencesDialog*>();
  ASSERT_NE(preferences, nullptr);
  EXPECT_TRUE(preferences->screen().isLoading());

  ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->pluginsLoading(); }, 30000));
  EXPECT_NE(window_->pluginAction(kWordCount), nullptr);
  EXPECT_EQ(window_->pluginsMenu()->findChild<QAction*>("loadingPluginsAction"), nullptr);
  EXPECT_FALSE(preferences->screen().isLoading());
  EXPECT_TRUE(preferences->screen().selectPlugin(kWordCount));
  preferences->close();
}

TEST_F(NotesAppTest, FilePluginsWriteNotesAndShowThem) {
  trigger(kNotesIndex);
  ASSERT_EQ(window_->tabs()->count(), 1);
  NoteEditor* index = window_->currentEditor();
  ASSERT_NE(index, nullptr);
  EXPECT_THAT(index->fileName().toStdString(), ::testing::MatchesRegex("[0-9]{12} Index\\.md"));
  EXPECT_EQ(index->toPlainText().toStdString(), note(index->fileName().toStdString()));
  EXPECT_THAT(note(index->fileName().toStdString()),
              HasSubstr("- [[202103041230]] 202103041230 Shopping list\n"));
  EXPECT_TRUE(app_->noteFileNames().contains(index->fileName()));

  window_->setSelectedNotes({"Inbox.txt", "Todo.md"});
  trigger(kMergeSelected);
  const QList<MainWindow*> windows = app_->windows();
  ASSERT_EQ(windows.size(), 2);
  NoteEditor* merged = windows.last()->currentEditor();
  ASSERT_NE(merged, nullptr);
  EXPECT_THAT(merged->toPlainText().toStdString(), StartsWith("## Inbox.txt\n\nCall the library"));

  // The open Todo note follows the change on disk; the user is told.
  NoteEditor* todo = openNote("Todo.md");
  trigger(kTodoCollector);
  EXPECT_THAT(note("Todo.md"), HasSubstr("- [ ] Oat milk (202103041230 Shopping list.md)\n"));
  EXPECT_EQ(todo->toPlainText().toStdString(), note("Todo.md"));
  EXPECT_FALSE(todo->hasUnsavedEdits());
  EXPECT_EQ(statusText(), "Todo Collector: changed Todo.md");
}

TEST_F(NotesAppTest, ChangesOutsideTheNotesFolderWriteNothing) {
  root_.write("outside.md", "outside\n");
  root_.makeSymbolicLink(root_.pathOf("outside.md"), "notes/Linked.md");
  const std::string absolute = root_.pathOf("outside");
  const struct {
    std::string changeFile;
    std::string refusal;
  } cases[] = {
      {"../outside", "the name holds a path separator"},
      {absolute, "the name holds a path separator"},
      {"Linked", "Linked.md is a symbolic link"},
      {"Missing", "no note of " + root_.pathOf("notes") + " has that name"},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changeFile);
    const std::string folder = "escape" + std::to_string(i++);
    addEnabledPlugin(folder,
                     R"({"changeFile": )" + testsupport::jsonString(c.changeFile) +
                         R"(, "onCompletion": "showFile"})",
                     "output.changeFile.content = 'pwned';");
    const auto before = snapshot(root_.path());
    const RunReport report = run(PluginIdentifier("com.example." + folder));
    EXPECT_TRUE(report.ran);
    ASSERT_EQ(report.lines.size(), 1);
    EXPECT_FALSE(report.lines[0].applied);
    EXPECT_THAT(report.lines[0].text.toStdString(), HasSubstr(c.refusal));
    EXPECT_EQ(snapshot(root_.path()), before);
    EXPECT_EQ(window_->tabs()->count(), 0);
  }
}

TEST_F(NotesAppTest, UnsavedEditsSurviveAChangeToTheirNote) {
  NoteEditor* todo = openNote("Todo.md");
  ASSERT_NE(todo, nullptr);
  QTest::keyClicks(todo, "my edit ");
  const QString edited = todo->toPlainText();
  const std::string onDisk = note("Todo.md");
  const RunReport report = run(kTodoCollector);
  ASSERT_EQ(report.lines.size(), 1);
  EXPECT_EQ(report.lines[0].text,
            "refused: the note \"Todo\" cannot be changed: Todo.md is open with unsaved edits; "
            "nothing was written");
  EXPECT_EQ(todo->toPlainText(), edited);
  EXPECT_TRUE(todo->hasUnsavedEdits());
  EXPECT_EQ(note("Todo.md"), onDisk);
  EXPECT_THAT(statusText().toStdString(), HasSubstr("unsaved edits"));
}

TEST_F(NotesAppTest, CtrlSSavesTheNoteAndClearsTheMarker) {
  NoteEditor* editor = openNote("Todo.md");
  ASSERT_NE(editor, nullptr);
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  QTest::keyClicks(editor, "Saved: ");
  EXPECT_EQ(window_->tabs()->tabText(0), "Todo.md \u2022");
  EXPECT_TRUE(window_->isWindowModified());
  QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(note("Todo.md"), editor->toPlainText().toStdString());
  EXPECT_THAT(note("Todo.md"), StartsWith("Saved: # Todo"));
  EXPECT_EQ(window_->tabs()->tabText(0), "Todo.md");
  EXPECT_FALSE(window_->isWindowModified());
}

TEST_F(NotesAppTest, TheFilterNarrowsTheNoteList) {
  QTest::keyClicks(window_->filterField(), "LIST");
  QAbstractItemModel* model = window_->noteList()->model();
  ASSERT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->index(0, 0).data().toString(), "202103041230 Shopping list.md");
  window_->filterField()->clear();
  EXPECT_EQ(model->rowCount(), 5);
}

TEST_F(NotesAppTest, AFailedRunShowsTheScriptErrorAndAppliesNothing) {
  const auto before = snapshot(root_.path());
  trigger(kMergeSelected);  // nothing selected: the script throws
  auto* dialog = window_->findChild<RunFailureDialog*>("runErrorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Merge Selected Notes");
  EXPECT_THAT(dialog->text().toStdString(), HasSubstr("Select at least one note to merge."));
  EXPECT_EQ(snapshot(root_.path()), before);
  EXPECT_EQ(app_->windows().size(), 1);
}

// The console of a run: in the failure dialog's panel and in Plugins → Plugin Console, which
// follows each run that ends, in process and in the runner alike.
TEST_F(NotesAppTest, TheLastRunsConsoleIsInTheFailureDialogAndThePluginConsole) {
  for (const bool isolated : {false, true}) {
    SCOPED_TRACE(isolated ? "isolated" : "in process");
    open(10, isolated);
    checkTheLastRunsConsole();
  }
}

void NotesAppTest::checkTheLastRunsConsole() {
  addEnabledPlugin("noisy", R"({"insertText": true})",
                   "console.log('notes', 2);\n"
                   "console.warn('two\\nlines'); output.insert.txt = 'lost';\n"
                   "function deeper() { return [1].map(() => { throw new Error('no luck'); }); }\n"
                   "deeper();\n");
  QAction* consoleAction = window_->pluginsMenu()->findChild<QAction*>("pluginConsoleAction");
  ASSERT_NE(consoleAction, nullptr);
  consoleAction->trigger();
  auto* console = window_->findChild<PluginConsoleWindow*>("pluginConsoleWindow");
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(console->isVisible());
  EXPECT_EQ(console->windowTitle(), "Plugin Console");
  EXPECT_EQ(console->heading()->text(), "No plugin has run yet.");

  openNote("Todo.md");
  trigger(PluginIdentifier("com.example.noisy"));
  auto* dialog = window_->findChild<RunFailureDialog*>("runErrorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Test noisy");
  EXPECT_THAT(dialog->text().toStdString(), StartsWith("main.js:3:"));
  EXPECT_THAT(dialog->text().toStdString(), HasSubstr("Error: no luck"));
  const QString printed =
      "console.log: notes 2\n"
      "console.warn: two\n"
      "    lines\n"
      "warning: output.insert.txt = … has no effect; only output.insert.text is read";
  ASSERT_NE(dialog->consoleView(), nullptr);
  EXPECT_EQ(dialog->consoleView()->toPlainText(), printed);
  EXPECT_THAT(console->heading()->text().toStdString(), StartsWith("“Test noisy” failed at "));
  EXPECT_TRUE(console->heading()->text().endsWith("\n" + dialog->text()));
  EXPECT_EQ(console->consoleView()->toPlainText(), printed);
  saveScreenshot(*dialog, "run-failure-dialog.png");
  saveScreenshot(*console, "plugin-console.png");
  dialog->close();

  // A run that prints nothing replaces it; its failure dialog, if any, has no panel.
  trigger(kWordCount);
  EXPECT_THAT(console->heading()->text().toStdString(), StartsWith("“Word Count” ran at "));
  EXPECT_EQ(console->consoleView()->toPlainText(), "");
  trigger(kMergeSelected);  // nothing selected: the script throws
  dialog = window_->findChild<RunFailureDialog*>("runErrorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->consoleView(), nullptr);
  saveScreenshot(*dialog, "run-failure-dialog-without-console.png");
  dialog->close();
  QTest::keyClick(console->consoleView(), Qt::Key_Escape);
  EXPECT_FALSE(console->isVisible());
}

TEST_F(NotesAppTest, APluginEditedOnDiskLeavesTheMenuAndIsNeverRun) {
  app_->setShortcut(kWordCount, QKeySequence("Ctrl+Shift+W"));
  ASSERT_NE(window_->pluginAction(kWordCount), nullptr);
  EXPECT_EQ(window_->pluginAction(kWordCount)->shortcut(), QKeySequence("Ctrl+Shift+W"));
  std::ofstream(root_.pathOf("plugins/builtin/word-count/main.js"), std::ios::app)
      << "\n// edited\n";
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->pluginAction(kWordCount) == nullptr; }, 20000));
  const auto broken = app_->overview().broken();
  ASSERT_EQ(broken.size(), 1);
  EXPECT_EQ(broken[0].id(), kWordCount);

  NoteEditor* editor = openNote("Todo.md");
  const QString text = editor->toPlainText();
  QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_THAT(statusText().toStdString(), HasSubstr("“Word Count” was not run"));
  EXPECT_EQ(editor->toPlainText(), text);
  const RunReport report = run(kWordCount);
  EXPECT_FALSE(report.ran);
  EXPECT_THAT(report.error.toStdString(), HasSubstr("needs re-enabling"));
}

TEST_F(NotesAppTest, APluginToReEnableStaysInTheMenuGreyedWithItsReason) {
  std::ofstream(root_.pathOf("plugins/builtin/word-count/main.js"), std::ios::app) << "\n";
  app_->reloadPlugins();
  EXPECT_EQ(window_->pluginAction(kWordCount), nullptr);
  QAction* greyed = window_->stalePluginAction(kWordCount);
  ASSERT_NE(greyed, nullptr);
  EXPECT_EQ(greyed->text(), "Word Count");
  EXPECT_FALSE(greyed->isEnabled());
  EXPECT_THAT(greyed->statusTip().toStdString(), HasSubstr("changed on disk after it was enabled"));
  auto* review = window_->pluginsMenu()->findChild<QAction*>("reviewPluginsAction");
  ASSERT_NE(review, nullptr);
  review->trigger();
  auto* preferences = window_->findChild<PreferencesDialog*>();
  ASSERT_NE(preferences, nullptr);
  EXPECT_EQ(preferences->screen().selectedPlugin(), kWordCount);
}

// A title is one line in the menu, its "&" is no mnemonic and its bidi controls steer nothing;
// "Run Plugin…" lists it the same way.
TEST_F(NotesAppTest, MenuItemsShowEachTitleOnOneLineAsWritten) {
  struct Case {
    std::string title;
    QString shown;
  };
  const Case cases[] = {
      {"Two\r\nLines\nhere", "Two Lines here"},
      {"Tom & Jerry", "Tom & Jerry"},
      {"Notes \u202Egnp.exe", QString::fromUtf8("Notes \u2060gnp.exe")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    testsupport::ManifestFields fields;
    fields.name = "com.example.titled" + std::to_string(i);
    fields.title = cases[i].title;
    root_.write("plugins/user/titled" + std::to_string(i) + "/manifest.json",
                testsupport::manifestJson(fields));
    root_.write("plugins/user/titled" + std::to_string(i) + "/main.js",
                "output.insert.text = 'x';");
  }
  enableEveryPlugin();
  app_->reloadPlugins();
  window_->showRunPluginDialog();
  auto* dialog = window_->findChild<RunPluginDialog*>("runPluginDialog");
  ASSERT_NE(dialog, nullptr);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    QAction* action =
        window_->pluginAction(PluginIdentifier("com.example.titled" + std::to_string(i)));
    ASSERT_NE(action, nullptr) << cases[i].title;
    EXPECT_EQ(action->iconText(), cases[i].shown);  // the text drawn, without mnemonics
    EXPECT_EQ(dialog->list()->findItems(cases[i].shown, Qt::MatchExactly).size(), 1)
        << cases[i].title;
  }
  dialog->close();
}

// At a thousand plugins the menu still fits: one sub-menu per first letter, and "Run Plugin…"
// finds any of them by typing.
TEST_F(NotesAppTest, AThousandPluginsGroupByLetterAndRunPluginFindsThem) {
  for (int i = 0; i < 1000; ++i) {
    testsupport::ManifestFields fields;
    fields.name = "com.example.many" + std::to_string(i);
    fields.title = std::string(1, static_cast<char>('A' + i % 26)) + " plugin " + std::to_string(i);
    root_.write("plugins/user/many" + std::to_string(i) + "/manifest.json",
                testsupport::manifestJson(fields));
    root_.write("plugins/user/many" + std::to_string(i) + "/main.js", "output.insert.text = 'x';");
  }
  enableEveryPlugin();
  app_->reloadPlugins();
  QMenu* menu = window_->pluginsMenu();
  const auto letters = menu->findChildren<QMenu*>("pluginLetterMenu");
  ASSERT_EQ(letters.size(), 26);
  EXPECT_EQ(letters.front()->title(), "A");
  for (QMenu* letter : letters)
    EXPECT_LE(letter->actions().size(), 45) << letter->title().toStdString();
  // Every command of the menu itself is a few items down, never pushed off the screen.
  EXPECT_LE(menu->actions().size(), 26 + 5);
  ASSERT_NE(window_->pluginAction(PluginIdentifier("com.example.many737")), nullptr);

  auto* run = menu->findChild<QAction*>("runPluginAction");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->shortcut(), QKeySequence("Ctrl+Shift+P"));
  run->trigger();
  auto* dialog = window_->findChild<RunPluginDialog*>("runPluginDialog");
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->filterField(), "plugin 737");
  ASSERT_EQ(dialog->list()->count(), 1);
  openNote("Todo.md");
  QTest::keyClick(dialog->filterField(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->runner().busy(); }, 15000));
  EXPECT_THAT(window_->currentEditor()->toPlainText().toStdString(), StartsWith("x"));
}

// Runaway scripts, in runner processes and in this process.
class RunawayPluginTest : public NotesAppTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Environments, RunawayPluginTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Isolated" : "InProcess"; });

TEST_P(RunawayPluginTest, LeavesTheWindowResponsiveAndIsCancelled) {
  // Cancel itself ends the script, in this process as in a runner, long before its limit.
  open(600, GetParam());
  EXPECT_EQ(app_->runner().isolated(), GetParam());
  addEnabledPlugin("runaway", R"({"insertText": true})", "while (true) {}");
  NoteEditor* editor = openNote("Todo.md");
  window_->pluginAction(PluginIdentifier("com.example.runaway"))->trigger();
  ASSERT_TRUE(app_->runner().busy());
  EXPECT_TRUE(window_->cancelButton()->isVisible());
  EXPECT_EQ(window_->busyLabel()->text(), "Running “Test runaway”…");
  // The window goes on taking input while the script spins.
  QTest::keyClicks(editor, "typing ");
  QTest::qWait(100);
  EXPECT_THAT(editor->toPlainText().toStdString(), StartsWith("typing "));
  QTest::mouseClick(window_->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(app_->runner().busy());
  EXPECT_FALSE(window_->cancelButton()->isVisible());
  EXPECT_THAT(statusText().toStdString(), HasSubstr("cancelled"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return app_->runner().allThreadsEnded(); }, 60000));
  // The next run starts at once.
  EXPECT_TRUE(run(kWordCount).ran);
}

TEST_P(RunawayPluginTest, IsStoppedByItsTimeLimit) {
  open(0.3, GetParam());
  addEnabledPlugin("runaway", R"({"insertText": true})", "while (true) {}");
  openNote("Todo.md");
  const RunReport report = run(PluginIdentifier("com.example.runaway"));
  EXPECT_FALSE(report.ran);
  EXPECT_THAT(report.error.toStdString(), HasSubstr("limit of 0.3 seconds"));
  auto* dialog = window_->findChild<RunFailureDialog*>("runErrorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Test runaway");
}

TEST_F(NotesAppTest, InstallingAPackageShowsWhoSignedIt) {
  testsupport::PluginFolder source("com.example.packaged");
  const auto key = SigningKey::generate();
  ASSERT_TRUE(key);
  testsupport::TemporaryFolder packages;
  const std::string package = packages.pathOf("packaged.qplugin");
  ASSERT_TRUE(packPlugin(source.path(), package, &*key));
  PreferencesDialog preferences(*app_);
  ASSERT_TRUE(installThrough(preferences, package))
      << preferences.messageLabel()->text().toStdString();
  EXPECT_EQ(app_->detailLines(PluginIdentifier("com.example.packaged")),
            QStringList{QString::fromStdString("Signed by an unknown key (" +
                                               key->publicKey().fingerprint() + ")")});
  // A package that is no package is refused with its reason, and nothing is installed.
  packages.write("broken.qplugin", "not an archive");
  EXPECT_FALSE(installThrough(preferences, packages.pathOf("broken.qplugin")));
  EXPECT_TRUE(preferences.messageLabel()->text().startsWith("The plugin was not installed: "));
}

// A plain folder goes through the same installer as a package: loaded and checked first, then
// unpacked beside the target under the plugin's name and renamed into place.
TEST_F(NotesAppTest, InstallingAFolderTakesOnlyAPluginThatLoads) {
  testsupport::TemporaryFolder source;
  testsupport::ManifestFields fields;
  fields.name = "com.example.installed";
  fields.outputJson = R"({"insertText": true, "onCompletion": "shwoFile"})";
  source.write("broken/manifest.json", testsupport::manifestJson(fields));
  source.write("broken/main.js", "output.insert.text = 'hi';");
  const auto userFolder = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_.pathOf("plugins/user"))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  const auto before = userFolder();
  PreferencesDialog preferences(*app_);
  EXPECT_FALSE(installThrough(preferences, source.pathOf("broken")));
  const auto loadError = Plugin::load(Folder::atPath(source.pathOf("broken")));
  ASSERT_FALSE(loadError);
  EXPECT_EQ(preferences.messageLabel()->text().toStdString(),
            "The plugin was not installed: " + source.pathOf("broken") + ": " +
                loadError.error().describe());
  EXPECT_EQ(userFolder(), before);

  fields.outputJson = R"({"insertText": true})";
  source.write("good/manifest.json", testsupport::manifestJson(fields));
  source.write("good/main.js", "output.insert.text = 'hi';");
  EXPECT_TRUE(installThrough(preferences, source.pathOf("good")));
  EXPECT_EQ(contentOf(root_.pathOf("plugins/user/com.example.installed/main.js")),
            "output.insert.text = 'hi';");
  EXPECT_TRUE(app_->pluginState(PluginIdentifier("com.example.installed")));

  // The same name again is refused unless the user lets it replace the installed one.
  const PluginIdentifier installed("com.example.installed");
  app_->store()->enablePlugin(installed);
  waitForRecords();
  waitForRecords();
  source.write("again/manifest.json", testsupport::manifestJson(fields));
  source.write("again/main.js", "output.insert.text = 'again';");
  int asked = 0;
  bool replace = false;
  preferences.setReplaceQuestion([&](QWidget*, const QString& title) {
    ++asked;
    EXPECT_EQ(title, "Example Plugin");
    return replace;
  });
  EXPECT_FALSE(installThrough(preferences, source.pathOf("again")));
  EXPECT_EQ(preferences.messageLabel()->text(),
            "The plugin was not installed: “Example Plugin” is installed under the same name.");
  EXPECT_EQ(contentOf(root_.pathOf("plugins/user/com.example.installed/main.js")),
            "output.insert.text = 'hi';");
  replace = true;
  EXPECT_TRUE(installThrough(preferences, source.pathOf("again")));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(contentOf(root_.pathOf("plugins/user/.trash/com.example.installed/main.js")),
            "output.insert.text = 'hi';");
  EXPECT_EQ(contentOf(root_.pathOf("plugins/user/com.example.installed/main.js")),
            "output.insert.text = 'again';");
  // The replaced plugin's record went with it: the new folder is not enabled without the user.
  EXPECT_TRUE(
      std::holds_alternative<PluginState::Available>(app_->pluginState(installed)->state()));

  app_->store()->enablePlugin(installed);
  waitForRecords();
  EXPECT_EQ(app_->uninstallPlugin(installed), std::nullopt);
  waitForRecords();
  EXPECT_FALSE(fs::exists(root_.pathOf("plugins/user/com.example.installed")));
  EXPECT_TRUE(fs::exists(root_.pathOf("plugins/user/.trash/com.example.installed 2/main.js")));
  EXPECT_FALSE(app_->pluginState(installed));
  for (const auto& record : readRecordFile(root_.pathOf("state/enabled.json"))
                                .value_or(std::vector<InstalledPlugin>{})) {
    EXPECT_NE(record.id(), installed);
  }
}

// An install and an uninstall load the catalogue again off the window's thread: once the
// change is written, the window still answers, saying "Loading plugins…" over the catalogue it
// shows, until the new one is in. A load already under way then may have scanned before the
// change: it is dropped, so no catalogue shown after the change lacks it.
TEST_F(NotesAppTest, InstallAndUninstallLoadTheCatalogueAgainOffTheWindowThread) {
  window_->showPreferences();
  auto* preferences = window_->findChild<PreferencesDialog*>();
  ASSERT_NE(preferences, nullptr);
  PluginListViewController& screen = preferences->screen();
  const PluginIdentifier added("com.example.added");
  testsupport::TemporaryFolder source;
  testsupport::ManifestFields fields;
  fields.name = added.rawValue();
  source.write("added/manifest.json", testsupport::manifestJson(fields));
  source.write("added/main.js", "output.insert.text = 'hi';");

  // When each change is written: whether the app loads the catalogue again, and whether the
  // screen says so.
  std::vector<std::pair<bool, bool>> written;
  bool installing = true;
  std::optional<bool> shouldHold;  // whether every catalogue shown from now on holds it
  bool shownWithoutTheChange = false;
  QObject::connect(app_.get(), &NotesApplication::recordsWritten, app_.get(), [&] {
    written.emplace_back(app_->pluginsLoading(), screen.isLoading());
    shouldHold = installing;
  });
  QObject::connect(app_.get(), &NotesApplication::pluginsChanged, app_.get(), [&] {
    if (shouldHold && app_->pluginState(added).has_value() != *shouldHold) {
      shownWithoutTheChange = true;
    }
  });

  app_->reloadPluginsInBackground();  // under way while the install is written
  ASSERT_TRUE(installThrough(*preferences, source.pathOf("added")))
      << preferences->messageLabel()->text().toStdString();
  EXPECT_TRUE(app_->pluginState(added));
  EXPECT_FALSE(screen.isLoading());
  EXPECT_TRUE(screen.selectPlugin(added));

  installing = false;
  shouldHold.reset();  // until the uninstall is written, a load may or may not see it gone
  app_->reloadPluginsInBackground();
  std::optional<std::optional<QString>> uninstalled;
  ASSERT_EQ(app_->uninstallPlugin(
                added, [&](const std::optional<QString>& error) { uninstalled = error; }),
            std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return uninstalled.has_value(); }, 60000));
  EXPECT_EQ(*uninstalled, std::nullopt);
  EXPECT_FALSE(app_->pluginState(added));
  EXPECT_FALSE(screen.selectPlugin(added));

  EXPECT_EQ(written, (std::vector<std::pair<bool, bool>>{{true, true}, {true, true}}));
  EXPECT_FALSE(shownWithoutTheChange);
  preferences->close();
}

TEST_F(NotesAppTest, PreferencesEnableUninstallAndShowEditedPluginsWithWarnings) {
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), {}));
  app_->reloadPlugins();
  EXPECT_EQ(window_->pluginAction(kTodoCollector), nullptr);
  window_->showPreferences();
  auto* preferences = window_->findChild<PreferencesDialog*>();
  ASSERT_NE(preferences, nullptr);
  preferences->setConfirmation([](QWidget*, const QString&) { return true; });
  std::vector<ConsentText> consents;
  preferences->setConsent([&](QWidget*, const ConsentText& text) {
    consents.push_back(text);
    return true;
  });
  PluginListViewController& screen = preferences->screen();
  EXPECT_EQ(screen.viewModel().enabled().size(), 0u);

  // Enable: the record file is written and the menu gains the action.
  ASSERT_TRUE(screen.selectPlugin(kTodoCollector));
  QTest::mouseClick(screen.findChild<QPushButton*>("enableButton"), Qt::LeftButton);
  waitForRecords();
  // Asked first, with what the plugin reads and may change.
  ASSERT_EQ(consents.size(), 1u);
  EXPECT_EQ(consents[0].sections[0].lines, std::vector<std::string>{"All Notes"});
  auto records = readRecordFile(root_.pathOf("state/enabled.json"));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].id(), kTodoCollector);
  EXPECT_NE(window_->pluginAction(kTodoCollector), nullptr);
  ASSERT_EQ(screen.viewModel().enabled().size(), 1u);

  // A shortcut recorded in the screen binds the menu action and is kept in the app's settings.
  auto* recorder = screen.findChild<QKeySequenceEdit*>("shortcutRecordView");
  ASSERT_NE(recorder, nullptr);
  QTest::keyClick(recorder, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  const QKeySequence keys("Ctrl+Shift+T");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window_->pluginAction(kTodoCollector)->shortcut() == keys; }, 20000));
  EXPECT_EQ(QSettings(app_->paths().settingsFile(), QSettings::IniFormat)
                .value("shortcuts/org.quillantra.examples.todo-collector")
                .toString(),
            "Ctrl+Shift+T");

  // Edited on disk: "Plugins with Warnings", and no menu action.
  std::ofstream(root_.pathOf("plugins/user/todo-collector/main.js"), std::ios::app) << "\n";
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.viewModel().broken().size() == 1; }, 20000));
  EXPECT_EQ(screen.viewModel().broken()[0].id(), kTodoCollector);
  EXPECT_EQ(window_->pluginAction(kTodoCollector), nullptr);

  // Uninstall moves the user plugin's folder to the trash.
  ASSERT_TRUE(screen.selectPlugin(kTodoCollector));
  QTest::mouseClick(screen.findChild<QPushButton*>("uninstallButton"), Qt::LeftButton);
  waitForRecords();
  EXPECT_FALSE(fs::exists(root_.pathOf("plugins/user/todo-collector")));
  EXPECT_TRUE(fs::exists(root_.pathOf("plugins/user/.trash/todo-collector/main.js")));
  EXPECT_FALSE(app_->pluginState(kTodoCollector));
  EXPECT_FALSE(screen.selectPlugin(kTodoCollector));
}

// Shortcuts that would fire while typing or take a command's keys: never recorded, and dropped
// at start when an older settings file holds them.
TEST_F(NotesAppTest, UnsafeShortcutsAreRefusedAndDroppedAtStart) {
  app_->setShortcut(kTitleCase, QKeySequence("Ctrl+Shift+T"));
  window_->showPreferences();
  auto* preferences = window_->findChild<PreferencesDialog*>();
  ASSERT_NE(preferences, nullptr);
  PluginListViewController& screen = preferences->screen();
  ASSERT_TRUE(screen.selectPlugin(kWordCount));
  auto* recorder = screen.findChild<QKeySequenceEdit*>("shortcutRecordView");
  auto* why = screen.findChild<QLabel*>("shortcutMessage");
  ASSERT_NE(recorder, nullptr);
  ASSERT_NE(why, nullptr);
  recorder->setFocus();
  const struct {
    QKeySequence keys;
    const char* why;
  } refused[] = {
      {QKeySequence(QKeySequence::Save), "Already used by Save."},
      {QKeySequence(QKeySequence::Undo), "Already used by Undo."},
      {QKeySequence(QKeySequence::Find), "Already used by Find."},
      {QKeySequence("Ctrl+Shift+T"), "Already used by “Title Case”."},
  };
  for (const auto& c : refused) {
    QTest::keyClick(recorder, c.keys[0].key(), c.keys[0].keyboardModifiers());
    EXPECT_EQ(why->text(), QString::fromUtf8(c.why));
    EXPECT_TRUE(app_->shortcut(kWordCount).isEmpty());
  }

  QSettings settings(app_->paths().settingsFile(), QSettings::IniFormat);
  settings.setValue("shortcuts/org.quillantra.examples.word-count", "Esc");
  settings.setValue("shortcuts/org.quillantra.examples.notes-index", "W");
  settings.setValue("shortcuts/org.quillantra.examples.todo-collector", "Ctrl+S");
  settings.sync();
  open();
  EXPECT_TRUE(app_->shortcut(kWordCount).isEmpty());
  EXPECT_TRUE(app_->shortcut(kNotesIndex).isEmpty());
  EXPECT_TRUE(app_->shortcut(kTodoCollector).isEmpty());
  EXPECT_EQ(app_->shortcut(kTitleCase), QKeySequence("Ctrl+Shift+T"));
  EXPECT_EQ(statusText(),
            "Unsafe shortcuts were removed from “Notes Index”, “Todo Collector”, “Word Count”; "
            "record new ones in Preferences.");
}

TEST_F(NotesAppTest, AnEnableThatCannotBeRecordedIsUndoneAndTheRecordFileKept) {
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), {}));
  app_->reloadPlugins();
  // Someone else breaks the record file while the app runs.
  root_.write("state/enabled.json", "[{\"id\": ");
  // The watch may or may not have seen it yet: the change reads the file under the lock.
  app_->store()->enablePlugin(kTodoCollector);
  waitForRecords();
  EXPECT_EQ(contentOf(root_.pathOf("state/enabled.json")), "[{\"id\": ");
  const auto state = app_->pluginState(kTodoCollector);
  ASSERT_TRUE(state);
  EXPECT_TRUE(std::holds_alternative<PluginState::Available>(state->state()));
  EXPECT_EQ(window_->pluginAction(kTodoCollector), nullptr);
  EXPECT_THAT(statusText().toStdString(), HasSubstr("enabled.json"));
}

// Under a German locale the whole window speaks German: the app's own menus and lines from its
// catalogue, the management screen from the library's, and Qt's own controls from Qt's.
TEST_F(NotesAppTest, GermanThroughoutOnceTheCataloguesAreInstalled) {
  std::vector<std::unique_ptr<QTranslator>> translators;
  for (const auto& [name, folder] :
       {std::pair{QStringLiteral("quillantra-notes_de.qm"),
                  QStringLiteral(QUILLANTRA_NOTES_BUILD_TRANSLATIONS_DIR)},
        std::pair{QStringLiteral("quillantra_de.qm"),
                  QStringLiteral(QUILLANTRA_BUILD_TRANSLATIONS_DIR)},
        std::pair{QStringLiteral("qtbase_de.qm"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}}) {
    auto translator = std::make_unique<QTranslator>();
    ASSERT_TRUE(translator->load(name, folder)) << name.toStdString();
    QCoreApplication::installTranslator(translator.get());
    translators.push_back(std::move(translator));
  }
  MainWindow* window = app_->newWindow();
  window->show();
  std::set<QString> shown;
  for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
    if (!action->text().isEmpty() && !action->property("quillantraPluginId").isValid()) {
      shown.insert(action->text());
    }
  }
  for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) shown.insert(menu->title());
  shown.insert(window->filterField()->placeholderText());
  shown.insert(window->cancelButton()->text());
  shown.insert(window->copyTextButton()->text());
  window->showPreferences();
  auto* preferences = window->findChild<PreferencesDialog*>();
  ASSERT_NE(preferences, nullptr);
  shown.insert(preferences->windowTitle());
  preferences->screen().selectPlugin(kWordCount);
  for (auto* button : preferences->findChildren<QPushButton*>()) {
    if (!button->isHidden()) shown.insert(button->text());
  }
  auto* recorder = preferences->findChild<QKeySequenceEdit*>("shortcutRecordView");
  ASSERT_NE(recorder, nullptr);
  for (auto* line : recorder->findChildren<QLineEdit*>()) shown.insert(line->placeholderText());
  for (const char* german : {"&Datei", "&Bearbeiten", "Plugin &ausführen…", "Plugins &verwalten…",
                             "Notizen filtern", "Einstellungen", "Plugin installieren…",
                             "Deaktivieren", "Geben Sie ein Tastenkürzel ein", "Plugin-&Konsole"}) {
    EXPECT_TRUE(shown.contains(QString::fromUtf8(german))) << german;
  }
  for (const char* english :
       {"&File", "&Edit", "&Run Plugin…", "Filter notes", "Preferences", "Install Plugin…",
        "Disable", "Press shortcut", "Cancel", "Plugin &Console"}) {
    EXPECT_FALSE(shown.contains(QString::fromUtf8(english))) << english;
  }
  window->close();
  for (auto& translator : translators) QCoreApplication::removeTranslator(translator.get());
}

// Texts and notes larger than the editor takes are refused with a line, never laid out: a
// single long line froze the window for seconds, a 50 MB note for over a minute.
TEST_F(NotesAppTest, TextsTooLargeForTheEditorAreRefusedWithAMessage) {
  NoteEditor* editor = openNote("Inbox.txt");
  ASSERT_NE(editor, nullptr);
  const QString original = editor->toPlainText();
  struct Case {
    std::string script;
    std::string refusal;
  };
  const Case cases[] = {
      {"output.insert.text = 'x'.repeat(300000);", "a line of more than 16384 characters"},
      {"output.insert.text = ('y'.repeat(79) + '\\n').repeat(60000);",
       "Mi characters of text, more than the editor takes (4.0 Mi)"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string folder = "large" + std::to_string(i++);
    addEnabledPlugin(folder, R"({"insertText": true})", c.script);
    const RunReport report = run(PluginIdentifier("com.example." + folder));
    ASSERT_EQ(report.lines.size(), 1);
    EXPECT_FALSE(report.lines[0].applied);
    EXPECT_THAT(report.lines[0].text.toStdString(), HasSubstr(c.refusal));
    EXPECT_EQ(editor->toPlainText(), original);
  }

  // A large new note is written, and only its showing is refused.
  addEnabledPlugin("bignote", R"({"newFile": true, "onCompletion": "showFileInNewTab"})",
                   "output.newFile.content = '# Big\\n' + 'z'.repeat(100000);");
  const RunReport report = run(PluginIdentifier("com.example.bignote"));
  ASSERT_EQ(report.lines.size(), 1);
  EXPECT_TRUE(report.lines[0].applied);
  EXPECT_EQ(window_->tabs()->count(), 1);
  EXPECT_THAT(statusText().toStdString(),
              HasSubstr("was not opened: a line of more than 16384 characters"));
}

// Another writer (the command-line tool) disables one plugin and enables nothing else while
// the app runs: the menu follows without a click, and the app's next change keeps it.
TEST_F(NotesAppTest, AnotherWritersRecordChangesShowAndAreKept) {
  auto records = readRecordFile(root_.pathOf("state/enabled.json")).value();
  ASSERT_NE(window_->pluginAction(kWordCount), nullptr);
  std::erase_if(records, [](const InstalledPlugin& r) { return r.id() == kWordCount; });
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), records));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->pluginAction(kWordCount) == nullptr; }, 20000));

  // The app disables Title Case; Word Count stays disabled, the others enabled.
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), {}));  // unseen yet or not
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), records));
  app_->store()->disablePlugin(kTitleCase);
  waitForRecords();
  std::erase_if(records, [](const InstalledPlugin& r) { return r.id() == kTitleCase; });
  EXPECT_EQ(readRecordFile(root_.pathOf("state/enabled.json")).value(), records);
  EXPECT_EQ(window_->pluginAction(kWordCount), nullptr);
  EXPECT_EQ(window_->pluginAction(kTitleCase), nullptr);
  EXPECT_NE(window_->pluginAction(kTodoCollector), nullptr);
}

// A record file locked by another program: the change waits off the window's thread, then is
// undone with a status line, and nothing is written.
TEST_F(NotesAppTest, AHeldRecordLockIsAStatusLineAndWritesNothing) {
  app_->setRecordLockWait(std::chrono::milliseconds(300));
  const std::string before = contentOf(root_.pathOf("state/enabled.json"));
  const int held = ::open(root_.pathOf("state").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  app_->store()->disablePlugin(kTitleCase);
  EXPECT_TRUE(app_->writingRecords());
  waitForRecords();
  ::close(held);
  EXPECT_EQ(contentOf(root_.pathOf("state/enabled.json")), before);
  EXPECT_NE(window_->pluginAction(kTitleCase), nullptr);
  EXPECT_EQ(statusText().toStdString(),
            root_.pathOf("state/enabled.json") + ": the record file is locked by another program");
}

// The app keeps the side file of each enabled plugin's files, through the same writer as the
// records, so that after an edit on disk the detail says which file changed.
TEST_F(NotesAppTest, EnablingKeepsTheFilesSoAnEditSaysWhichFileChanged) {
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), {}));
  app_->reloadPlugins();
  app_->store()->enablePlugin(kTodoCollector);
  waitForRecords();
  const auto side = readEnabledFiles(root_.pathOf("state/enabled.json"));
  ASSERT_TRUE(side.contains(kTodoCollector.rawValue()));
  EXPECT_EQ(side.at(kTodoCollector.rawValue()).checksum,
            app_->pluginState(kTodoCollector)->plugin().checksum().value());

  std::ofstream(root_.pathOf("plugins/user/todo-collector/main.js"), std::ios::app) << "\n";
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->pluginsNeedingReEnabling().size() == 1; }, 20000));
  EXPECT_TRUE(app_->detailLines(kTodoCollector).contains("main.js: content changed"))
      << app_->detailLines(kTodoCollector).join('|').toStdString();
}

// Another program holds the record file's lock while the user enables a plugin and then
// uninstalls it: both wait, and are written in the order made, so the enable's record never
// comes back after the folder went to the trash.
TEST_F(NotesAppTest, AnUninstallWhileAnEnableWaitsForTheLockComesAfterIt) {
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), {}));
  app_->reloadPlugins();
  app_->setRecordLockWait(std::chrono::seconds(60));
  const int held = ::open(root_.pathOf("state").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Released from another thread, in case a step blocks this one while it waits for the lock.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(held);
  });
  app_->store()->enablePlugin(kTodoCollector);
  std::optional<std::optional<QString>> uninstalled;
  EXPECT_EQ(app_->uninstallPlugin(
                kTodoCollector, [&](const std::optional<QString>& error) { uninstalled = error; }),
            std::nullopt);
  waitForRecords();
  release.join();

  ASSERT_TRUE(uninstalled);
  EXPECT_EQ(*uninstalled, std::nullopt);
  const auto records = readRecordFile(root_.pathOf("state/enabled.json"));
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
  EXPECT_FALSE(fs::exists(root_.pathOf("plugins/user/todo-collector")));
  EXPECT_TRUE(fs::exists(root_.pathOf("plugins/user/.trash/todo-collector/main.js")));
  EXPECT_FALSE(
      readEnabledFiles(root_.pathOf("state/enabled.json")).contains(kTodoCollector.rawValue()));
  EXPECT_FALSE(app_->pluginState(kTodoCollector));
}

// The command-line actions of the real program.
class NotesCommandLineTest : public NotesAppTest {
 protected:
  struct Result {
    int exitCode;
    std::string out;
    std::string err;
  };
  Result runApp(QStringList arguments) {
    app_.reset();
    QProcess process;
    arguments =
        QStringList{"--notes",   QString::fromStdString(root_.pathOf("notes")),
                    "--plugins", QString::fromStdString(root_.pathOf("plugins")),
                    "--state",   QString::fromStdString(root_.pathOf("state/enabled.json"))} +
        arguments;
    process.start(QUILLANTRA_NOTES_BINARY, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }
};

TEST_F(NotesCommandLineTest, RunsAPluginAppliesItsEffectsAndQuits) {
  const QString screenshot = QString::fromStdString(root_.pathOf("shot.png"));
  const Result result = runApp(
      {"--run", QString::fromStdString(kTodoCollector.rawValue()), "--screenshot", screenshot});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "applied: changed Todo.md\n");
  EXPECT_THAT(note("Todo.md"), HasSubstr("- [ ] Oat milk"));
  EXPECT_FALSE(QImage(screenshot).isNull());

  const Result title = runApp({"--run", QString::fromStdString(kTitleCase.rawValue()), "--note",
                               "Inbox.txt", "--selection", "call the library"});
  EXPECT_EQ(title.exitCode, 0) << title.err;
  EXPECT_EQ(title.out, "applied: inserted 16 characters into Inbox.txt\n");
}

TEST_F(NotesCommandLineTest, RefusesPluginsThatMayNotRunAndReportsRefusedEffects) {
  // Not enabled.
  ASSERT_TRUE(writeRecordFile(root_.pathOf("state/enabled.json"), {}));
  Result result = runApp({"--run", QString::fromStdString(kWordCount.rawValue())});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("error: the plugin org.quillantra.examples.word-count is not "
                                    "enabled; it was not run\n"));

  // Enabled, but with no note open the insertion has nowhere to go.
  enableEveryPlugin();
  result = runApp({"--run", QString::fromStdString(kWordCount.rawValue())});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "refused: no note was open to insert the text into when the run began; the text was "
            "not inserted\n");

  result = runApp({"--time-limit", "nan"});
  EXPECT_EQ(result.exitCode, 2);
}

// Without folders given, the first start fills the user's data folder from the bundled
// examples, and later starts leave what the user made of it alone.
TEST(NotesFirstStartTest, CopiesTheBundledNotesAndPluginsOnceIntoTheDataFolder) {
  testsupport::TemporaryFolder data;
  const auto start = [&] {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(data.pathOf("share")));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QUILLANTRA_NOTES_BINARY,
                  {"--screenshot", QString::fromStdString(data.pathOf("shot.png"))});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  };
  const std::string folder = data.pathOf("share/Quillantra/quillantra-notes");
  start();
  for (const char* copied :
       {"notes/Todo.md", "notes/Inbox.txt", "plugins/builtin/word-count/manifest.json",
        "plugins/user/todo-collector/main.js"}) {
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + copied)) << copied;
  }
  EXPECT_EQ(contentOf(folder + "/notes/Todo.md"), contentOf(kExamples + "/notes/Todo.md"));

  fs::remove(folder + "/notes/Todo.md");
  start();
  EXPECT_FALSE(fs::exists(folder + "/notes/Todo.md"));
}

// Each help prints and exits at once, whatever else was given, and opens no window (a window
// would keep the process running until runApp gives up on it).
TEST_F(NotesCommandLineTest, HelpPrintsTheOptionsAndExits) {
  const struct {
    QStringList arguments;
    std::string listed;
  } cases[] = {
      {{"--help"}, "--preferences-screenshot <FILE.png>"},
      {{"-h"}, "--time-limit <SECONDS>"},
      {{"--note", "Todo.md", "--help"}, "--run <ID>"},
      {{"--help-all"}, "-platform"},
  };
  for (const auto& c : cases) {
    const Result result = runApp(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << c.arguments.join(' ').toStdString() << ": " << result.err;
    EXPECT_THAT(result.out, HasSubstr(c.listed)) << c.arguments.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace quillantra::notes

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quillantra::installQtLocalizedStrings(QLocale("en"), QUILLANTRA_BUILD_TRANSLATIONS_DIR);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
