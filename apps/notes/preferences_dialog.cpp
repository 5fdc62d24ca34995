#include "preferences_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "notes_application.h"

namespace quillantra::notes {

// What the Plugins page shows of the catalogue.
class PreferencesDialog::Screen : public QListWidget {
 public:
  explicit Screen(NotesApplication& app) : app_(app) { setObjectName("pluginScreen"); }
  void refresh() {
    clear();
    for (const PluginState& state : app_.runnablePlugins()) {
      addItem(QString::fromStdString(state.plugin().manifest().title()));
    }
    for (const PluginState& state : app_.pluginsNeedingReEnabling()) {
      addItem(QString::fromStdString(state.plugin().manifest().title()) + " (needs re-enabling)");
    }
  }

 private:
  NotesApplication& app_;
};

PreferencesDialog::PreferencesDialog(NotesApplication& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      pages_(new QTabWidget),
      pluginsPage_(new QWidget),
      error_(new QLabel),
      screen_(new Screen(app)) {
  setWindowTitle(tr("Preferences"));
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  auto* pageLayout = new QVBoxLayout(pluginsPage_);
  pageLayout->addWidget(screen_, 1);
  error_->setWordWrap(true);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  error_->setObjectName("installError");
  error_->hide();
  pageLayout->addWidget(error_);
  auto* buttons = new QHBoxLayout;
  auto* install = new QPushButton(tr("Install Plugin…"));
  install->setObjectName("installPluginButton");
  buttons->addWidget(install);
  buttons->addStretch(1);
  pageLayout->addLayout(buttons);
  pages_->addTab(pluginsPage_, tr("Plugins"));
  connect(install, &QPushButton::clicked, this, &PreferencesDialog::installPlugin);
  connect(&app_, &NotesApplication::pluginsChanged, this, &PreferencesDialog::refresh);
  refresh();
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::refresh() { screen_->refresh(); }

void PreferencesDialog::installPlugin() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Install Plugin"));
  if (folder.isEmpty()) return;
  if (!installPluginFrom(folder)) {
    QMessageBox::warning(this, tr("Install Plugin"), error_->text());
  }
}

bool PreferencesDialog::installPluginFrom(const QString& folder) {
  if (auto error = app_.installPlugin(folder)) {
    error_->setText(*error);
    error_->show();
    return false;
  }
  error_->hide();
  return true;
}

}  // namespace quillantra::notes
