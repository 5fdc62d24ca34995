// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_list_view_controller.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <algorithm>

#include "quillantra-qt/internal/empty_view_controller.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra-qt/readable_palette.h"
#include "quillantra/presentation/internal/active_child.h"
#include "quillantra/presentation/localized_strings.h"
#include "quillantra/presentation/plugin_filter.h"
#include "quillantra/presentation/sortable.h"
#include "ui_plugin_list_view_controller.h"

namespace quillantra {

// The detail area's view: one child widget at a time, filling it.
class PluginListViewController::DetailContainer final : public ChildContainer<QWidget> {
 public:
  explicit DetailContainer(QWidget* view) : view_(view) {}

  void removeView(QWidget& child) override {
    view_->layout()->removeWidget(&child);
    child.hide();
  }
  void detachAllChildren() override {
    for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      view_->layout()->removeWidget(child);
      child->hide();
      child->setParent(nullptr);
    }
  }
  void attach(QWidget& child) override {
    child.setParent(view_);
    view_->layout()->addWidget(&child);
    child.show();
  }

 private:
  QWidget* view_;
};

// Declared in this order so that the form goes last, after the views that name its widgets.
struct PluginListViewController::Private {
  std::unique_ptr<Ui::PluginListViewController> ui =
      std::make_unique<Ui::PluginListViewController>();
  PluginOverviewViewModel viewModel = PluginOverviewViewModel({}, byTitle);
  PluginTableViewController* pluginTableViewController = nullptr;
  std::shared_ptr<EventHandlerForwarding> eventHandlerForwarder =
      std::make_shared<EventHandlerForwarding>();
  std::unique_ptr<PluginViewController> pluginDetailViewController;
  std::unique_ptr<EmptyViewController> emptySelectionDetailViewController;
  QWidget* activeViewController = nullptr;
  std::unique_ptr<DetailContainer> detailContainer;
  bool applyingPalette = false;
  QLabel* noMatchLabel = nullptr;
  bool loading = false;
};

PluginListViewController::PluginListViewController(QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Private>()) {
  d_->ui->setupUi(this);
  d_->ui->splitter->setStretchFactor(0, 0);
  d_->ui->splitter->setStretchFactor(1, 1);
  d_->ui->splitter->setSizes({240, 520});
  d_->pluginTableViewController = new PluginTableViewController(d_->ui->tableView, this);
  d_->noMatchLabel = new QLabel(d_->ui->tableView->viewport());
  d_->noMatchLabel->setObjectName(QStringLiteral("noMatchLabel"));
  d_->noMatchLabel->setTextFormat(Qt::PlainText);
  d_->noMatchLabel->setAutoFillBackground(true);
  d_->noMatchLabel->setBackgroundRole(QPalette::Base);
  d_->noMatchLabel->hide();
  d_->detailContainer = std::make_unique<DetailContainer>(d_->ui->detailContainerView);

  // The wiring a loaded form gets: the empty detail first, so that the area is never blank,
  // then the list's delegate, then the plugin detail with the forwarder as its handler.
  d_->emptySelectionDetailViewController = std::make_unique<EmptyViewController>();
  setActiveViewController(d_->emptySelectionDetailViewController.get());
  d_->pluginTableViewController->setDelegate(this);
  d_->pluginDetailViewController = std::make_unique<PluginViewController>();
  d_->pluginDetailViewController->hide();
  d_->pluginDetailViewController->setEventHandler(d_->eventHandlerForwarder);
  connect(d_->pluginDetailViewController.get(), &PluginViewController::shortcutChanged, this,
          &PluginListViewController::shortcutChanged);

  connect(d_->ui->filterField, &QLineEdit::textChanged, this, [this] { refreshRows(); });
  // Ctrl+F (or the platform's Find) goes to the filter; Down from the filter into the list.
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    d_->ui->filterField->setFocus(Qt::ShortcutFocusReason);
    d_->ui->filterField->selectAll();
  });
  d_->ui->filterField->installEventFilter(this);
  d_->ui->tableView->viewport()->installEventFilter(this);
  applyTexts();
  refreshRows();
  applyReadablePalette();
}

PluginListViewController::~PluginListViewController() {
  // The form goes before the widgets it names, which may still send events and signals.
  d_->ui->filterField->removeEventFilter(this);
  d_->ui->tableView->viewport()->removeEventFilter(this);
  d_->ui->filterField->disconnect(this);
  d_->pluginTableViewController->setDelegate(nullptr);
  // The children are owned here, not by the container's view.
  d_->detailContainer->detachAllChildren();
}

const PluginOverviewViewModel& PluginListViewController::viewModel() const { return d_->viewModel; }

PluginViewController* PluginListViewController::pluginDetailViewController() const {
  return d_->pluginDetailViewController.get();
}

QWidget* PluginListViewController::activeViewController() const { return d_->activeViewController; }

bool PluginListViewController::isLoading() const { return d_->loading; }

PluginTableViewController* PluginListViewController::pluginTableViewController() const {
  return d_->pluginTableViewController;
}

std::shared_ptr<PluginConfigurationEventHandler> PluginListViewController::eventHandler() const {
  return d_->eventHandlerForwarder->base();
}

void PluginListViewController::setEventHandler(
    std::shared_ptr<PluginConfigurationEventHandler> handler) {
  d_->eventHandlerForwarder->setBase(std::move(handler));
}

void PluginListViewController::show(PluginOverviewViewModel plugins) {
  d_->viewModel = std::move(plugins);
  refreshRows();
}

void PluginListViewController::refreshRows() {
  const QString filter = d_->ui->filterField->text();
  // Without a filter the rows come straight from the overview, without a filtered copy.
  auto items = filter.trimmed().isEmpty()
                   ? pluginTableItems(d_->viewModel)
                   : pluginTableItems(filtered(d_->viewModel, filter.toStdString()));
  const bool noMatch = !filter.trimmed().isEmpty() &&
                       std::none_of(items.begin(), items.end(),
                                    [](const PluginTableItem& item) { return !item.isGroup(); });
  d_->pluginTableViewController->replace(std::move(items));
  // Said in the list, below its last row: the "Enabled Plugins" header that stays when nothing
  // matches or before the first load, or the catalogue shown while it is loaded again.
  d_->noMatchLabel->setText(QString::fromStdString(
      d_->loading ? localizedString("Loading plugins\u2026",
                                    "Line over the list of plugins while they are being loaded")
                  : localizedString("No plugins match",
                                    "Line over the list of plugins when the filter matches none")));
  placeListLine();
  d_->noMatchLabel->setVisible(noMatch || d_->loading);
}

void PluginListViewController::placeListLine() {
  QListView* view = d_->ui->tableView;
  const int rows = view->model()->rowCount();
  const int lastBottom =
      rows > 0 ? view->visualRect(view->model()->index(rows - 1, 0)).bottom() + 1 : 0;
  const int height = d_->noMatchLabel->sizeHint().height();
  // Where the rows fill the list, at its foot, on the list's own background over the rows.
  const int y = std::min(lastBottom + 8, view->viewport()->height() - height - 4);
  d_->noMatchLabel->move(12, std::max(y, 0));
  d_->noMatchLabel->resize(std::max(view->viewport()->width() - 24, 40), height);
}

void PluginListViewController::setLoading(bool loading) {
  if (d_->loading == loading) return;
  d_->loading = loading;
  refreshRows();
}

std::optional<PluginIdentifier> PluginListViewController::selectedPlugin() const {
  return selectedPluginIdentifier(d_->pluginTableViewController->items(),
                                  d_->pluginTableViewController->selectedRow());
}

bool PluginListViewController::selectPlugin(const PluginIdentifier& identifier) {
  const auto& items = d_->pluginTableViewController->items();
  for (std::size_t row = 0; row < items.size(); ++row) {
    const auto* model = items[row].pluginViewModel();
    if (model != nullptr && model->id() == identifier) {
      d_->pluginTableViewController->selectRow(static_cast<int>(row));
      return true;
    }
  }
  d_->pluginTableViewController->selectRow(-1);
  return false;
}

QString PluginListViewController::filterText() const { return d_->ui->filterField->text(); }

void PluginListViewController::setFilterText(const QString& text) {
  d_->ui->filterField->setText(text);
}

void PluginListViewController::didSelectPlugin(const std::optional<PluginIdentifier>& identifier) {
  replace(PluginListContent::forSelection(d_->viewModel, identifier));
}

void PluginListViewController::replace(const PluginListContent& content) {
  if (const PluginViewModel* model = content.pluginViewModel()) {
    // Switch first, so that the detail is in place before it is filled.
    setActiveViewController(d_->pluginDetailViewController.get());
    d_->pluginDetailViewController->show(*model);
  } else {
    setActiveViewController(d_->emptySelectionDetailViewController.get());
  }
}

void PluginListViewController::setActiveViewController(QWidget* controller) {
  setActiveChild(d_->activeViewController, controller, *d_->detailContainer);
}

void PluginListViewController::applyTexts() {
  d_->ui->filterField->setPlaceholderText(QString::fromStdString(
      localizedString("Filter", "Placeholder of the field that filters the list of plugins")));
  const QString listName =
      QString::fromStdString(localizedString("Plugins", "Accessible name of the list of plugins"));
  d_->ui->tableView->setAccessibleName(listName);
  d_->ui->filterField->setAccessibleName(d_->ui->filterField->placeholderText());
}

void PluginListViewController::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    applyTexts();
    refreshRows();
  }
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::ParentChange) {
    applyReadablePalette();
  }
  QWidget::changeEvent(event);
}

void PluginListViewController::applyReadablePalette() {
  if (d_->applyingPalette) return;
  d_->applyingPalette = true;
  // The palette the screen would have on its own, its greyed-out and placeholder texts made
  // legible: a disabled plugin's labels stay disabled widgets, drawn readable.
  const QPalette inherited =
      parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette(this);
  const QPalette readable = readablePalette(inherited);
  if (readable != palette()) setPalette(readable);
  d_->applyingPalette = false;
}

}  // namespace quillantra

namespace quillantra {

bool PluginListViewController::eventFilter(QObject* watched, QEvent* event) {
  // The line over the list spans the list, however wide it becomes.
  if (watched == d_->ui->tableView->viewport() && event->type() == QEvent::Resize) placeListLine();
  if (watched == d_->ui->filterField && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
    d_->ui->tableView->setFocus(Qt::TabFocusReason);
    if (d_->pluginTableViewController->selectedRow() < 0) {
      const auto& items = d_->pluginTableViewController->items();
      for (std::size_t row = 0; row < items.size(); ++row) {
        if (!items[row].isGroup()) {
          d_->pluginTableViewController->selectRow(static_cast<int>(row));
          break;
        }
      }
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillantra
