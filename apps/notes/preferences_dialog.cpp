// SPDX-License-Identifier: MIT
#include "preferences_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "notes_application.h"
#include "quillantra-qt/consent_dialog.h"
#include "quillantra-qt/display_text.h"
#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra-qt/window_size.h"
#include "quillantra/presentation/localized_strings.h"

namespace quillantra::notes {
namespace {

// Builds the Preferences window around the plugin list and turns its buttons into calls on the
// application. The handler passes disabling and installing straight to the store, while enabling
// and uninstalling go through the dialog, which first puts a question to the user. Whenever the
// application emits pluginsChanged, refresh() shows the catalogue again and rewrites the message
// label from the load errors. The questions are stored as functions that can be swapped through
// setters. Callbacks for a finished install or uninstall hold a QPointer, because the dialog may
// be gone by the time they run.
bool askToUninstall(QWidget* parent, const QString& title) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setText(PreferencesDialog::tr("Uninstall “%1”?").arg(title));
  box.setInformativeText(
      PreferencesDialog::tr("Its folder is moved to the trash folder of the user plugins."));
  auto* uninstall = box.addButton(PreferencesDialog::tr("Uninstall"), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  // With Cancel as the default, a stray Enter uninstalls nothing.
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == static_cast<QAbstractButton*>(uninstall);
}

}  // namespace

QString chooseInstallSource(QWidget* parent) {
  // A cancelled file dialog yields an empty string, whose file name is empty too, so it passes the
  // manifest check below and is returned as it is. Choosing /p/demo/manifest.json returns /p/demo,
  // while /p/demo.qplugin is returned unchanged.
  const QString chosen = QFileDialog::getOpenFileName(
      parent, PreferencesDialog::tr("Install Plugin"), QString(),
      PreferencesDialog::tr("Plugin packages (*.qplugin);;Plugin folders (manifest.json)"));
  // A folder is chosen by its manifest.
  if (QFileInfo(chosen).fileName() == QLatin1String("manifest.json")) {
    return QFileInfo(chosen).absolutePath();
  }
  return chosen;
}

bool askToReplace(QWidget* parent, const QString& title) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(PreferencesDialog::tr("Install Plugin"));
  box.setText(PreferencesDialog::tr("“%1” is installed already. Replace it?").arg(title));
  box.setInformativeText(PreferencesDialog::tr(
      "The installed plugin is disabled and its folder moved to the trash folder of the user "
      "plugins."));
  auto* replace = box.addButton(PreferencesDialog::tr("Replace"), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  // Escape counts as Cancel, so only a click on Replace itself gives true.
  return box.clickedButton() == static_cast<QAbstractButton*>(replace);
}

// The screen's buttons: enabling and disabling go to the app's store of the moment (which
// tells the app, which writes the record file), uninstalling to the app.
class PreferencesDialog::Handler final : public PluginConfigurationEventHandler {
 public:
  explicit Handler(PreferencesDialog& dialog) : dialog_(dialog) {}
  void enablePlugin(const PluginIdentifier& id) override { dialog_.enable(id); }
  void disablePlugin(const PluginIdentifier& id) override {
    dialog_.app_.store()->disablePlugin(id);
  }
  void installPlugin(const PluginIdentifier& id) override {
    dialog_.app_.store()->installPlugin(id);
  }
  void uninstallPlugin(const PluginIdentifier& id) override { dialog_.uninstall(id); }

 private:
  PreferencesDialog& dialog_;
};

PreferencesDialog::PreferencesDialog(NotesApplication& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      pages_(new QTabWidget),
      screen_(new PluginListViewController),
      message_(new QLabel),
      installButton_(new QPushButton(tr("Install Plugin…"))),
      handler_(std::make_shared<Handler>(*this)),
      confirmation_(askToUninstall),
      replaceQuestion_(askToReplace),
      consent_(askToEnable) {
  setWindowTitle(tr("Preferences"));
  fitWindowToScreen(*this, QSize(960, 600), QStringLiteral("preferences"));
  connect(this, &QDialog::finished, this,
          [this] { rememberWindowSize(*this, QStringLiteral("preferences")); });
  // The widgets created without a parent in the initializer list get one as they are added to the
  // layouts and the tabs; from then on Qt deletes them along with the dialog.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);

  auto* page = new QWidget;
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(screen_, 1);
  message_->setObjectName(QStringLiteral("messageLabel"));
  message_->setWordWrap(true);
  // Error texts and plugin titles end up in this label; as plain text, any markup in them is shown
  // literally instead of being rendered.
  message_->setTextFormat(Qt::PlainText);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->hide();
  pageLayout->addWidget(message_);
  auto* buttons = new QHBoxLayout;
  installButton_->setObjectName(QStringLiteral("installPluginButton"));
  buttons->addWidget(installButton_);
  buttons->addStretch(1);
  pageLayout->addLayout(buttons);
  pages_->addTab(page, tr("Plugins"));

  screen_->setEventHandler(handler_);
  screen_->pluginDetailViewController()->setShortcutProvider(
      [&app](const PluginIdentifier& id) { return app.shortcut(id); });
  screen_->pluginDetailViewController()->setTakenShortcutProvider(
      [&app](const PluginIdentifier& id, const QKeySequence& keys) {
        return app.shortcutTakenBy(id, keys);
      });
  connect(
      screen_, &PluginListViewController::shortcutChanged, this,
      [this](const PluginIdentifier& id, const QKeySequence& keys) { app_.setShortcut(id, keys); });
  // Two folders of one plugin name: the detail says which one is in use.
  screen_->pluginDetailViewController()->setHostLinesProvider([&app](const PluginIdentifier& id) {
    QStringList lines;
    const QStringList hidden = app.shadowedPluginFolders(id);
    if (const auto folder = app.pluginFolder(id); folder && !hidden.isEmpty()) {
      // The two-argument arg() fills both places in one pass, so a folder name that happens to
      // contain “%2” is not substituted again.
      lines << tr("Loaded from %1; it hides %2, which holds a plugin of the same name.")
                   .arg(*folder, hidden.join(QStringLiteral(", ")));
    }
    // Who signed it, a note when it was written for a later app, and what changed in it.
    lines << app.detailLines(id);
    return lines;
  });
  connect(installButton_, &QPushButton::clicked, this, &PreferencesDialog::installPlugin);
  connect(&app_, &NotesApplication::pluginsChanged, this, &PreferencesDialog::refresh);
  // A reload off the window's thread: the list says so over the catalogue it still shows.
  connect(&app_, &NotesApplication::pluginsLoadingChanged, this,
          [this] { screen_->setLoading(app_.pluginsLoading()); });
  // The signals connected above report later changes only, so the first filling is done here.
  refresh();
}

// Members such as handler_ are destroyed after this body, but the child widgets only in the base
// class destructor. Detaching first keeps the screen, which lives longer, from calling a handler
// that refers to a dialog already half gone.
PreferencesDialog::~PreferencesDialog() { screen_->setEventHandler(nullptr); }

// Replaces whatever the label showed, including the result of an earlier install or uninstall;
// with no problems to list, the label is hidden.
void PreferencesDialog::refresh() {
  screen_->show(app_.overview());
  screen_->setLoading(app_.pluginsLoading());
  QStringList problems;
  for (const std::string& error : app_.pluginLoadErrors())
    problems << QString::fromStdString(error);
  if (!app_.lastCatalogueError().isEmpty()) problems << app_.lastCatalogueError();
  setMessage(problems.join('\n'));
}

void PreferencesDialog::setMessage(const QString& text) {
  message_->setText(text);
  message_->setVisible(!text.isEmpty());
}

// An id the catalogue does not know is ignored, and a plugin that is not deletable is turned down
// before the user is asked anything.
void PreferencesDialog::uninstall(const PluginIdentifier& id) {
  const auto state = app_.pluginState(id);
  if (!state) return;
  const QString title = displayLine(QString::fromStdString(state->plugin().manifest().title()));
  if (!isDeletable(state->type())) {
    setMessage(tr("“%1” is built in and cannot be uninstalled.").arg(title));
    return;
  }
  // An empty confirmation_ means go ahead, whereas an empty replaceQuestion_ means do not replace.
  if (confirmation_ && !confirmation_(this, title)) return;
  QPointer<PreferencesDialog> self(this);
  // A failure can be reported in two ways: a refusal at once through the return value, or a later
  // error through the callback.
  auto refused = app_.uninstallPlugin(id, [self](const std::optional<QString>& error) {
    if (self && error) self->setMessage(*error);
  });
  if (refused) setMessage(*refused);
}

void PreferencesDialog::enable(const PluginIdentifier& id) {
  const auto state = app_.pluginState(id);
  if (state && !consent_(this, app_.consentTextFor(*state))) return;
  app_.store()->enablePlugin(id);
}

void PreferencesDialog::installPlugin() {
  const QString source = chooseInstallSource(this);
  if (source.isEmpty()) return;
  QPointer<PreferencesDialog> self(this);
  installPluginFrom(source, [self](bool installed) {
    // installPluginFrom() sets the label before it calls this, so the label already holds the
    // reason when the box reads it.
    if (self && !installed) {
      QMessageBox::warning(self, tr("Install Plugin"), self->message_->text());
    }
  });
}

void PreferencesDialog::installPluginFrom(const QString& source, InstallDone done) {
  const auto replace = [this](const QString& title) {
    return replaceQuestion_ && replaceQuestion_(this, title);
  };
  QPointer<PreferencesDialog> self(this);
  auto refused =
      app_.installPlugin(source, replace, [self, done](const std::optional<QString>& error) {
        if (self) {
          self->installButton_->setEnabled(true);
          self->setMessage(error.value_or(QString()));
        }
        // Outside the check on self, so the caller hears of the result even when the dialog has
        // been destroyed meanwhile.
        if (done) done(!error);
      });
  // The button is disabled only after this branch, so a refusal has nothing to enable again.
  if (refused) {
    setMessage(*refused);
    if (done) done(false);
    return;
  }
  // One install at a time from here: the next one asks about a name once this one is in.
  installButton_->setEnabled(false);
}

}  // namespace quillantra::notes
