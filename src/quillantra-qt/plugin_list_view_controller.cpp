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

PluginListViewController::PluginListViewController(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::PluginListViewController>()),
      viewModel_({}, byTitle),
      eventHandlerForwarder_(std::make_shared<EventHandlerForwarding>()) {
  ui_->setupUi(this);
  ui_->splitter->setStretchFactor(0, 0);
  ui_->splitter->setStretchFactor(1, 1);
  ui_->splitter->setSizes({240, 520});
  pluginTableViewController_ = new PluginTableViewController(ui_->tableView, this);
  noMatchLabel_ = new QLabel(ui_->tableView->viewport());
  noMatchLabel_->setObjectName(QStringLiteral("noMatchLabel"));
  noMatchLabel_->setTextFormat(Qt::PlainText);
  noMatchLabel_->hide();
  detailContainer_ = std::make_unique<DetailContainer>(ui_->detailContainerView);

  // The wiring a loaded form gets: the empty detail first, so that the area is never blank,
  // then the list's delegate, then the plugin detail with the forwarder as its handler.
  emptySelectionDetailViewController_ = std::make_unique<EmptyViewController>();
  setActiveViewController(emptySelectionDetailViewController_.get());
  pluginTableViewController_->setDelegate(this);
  pluginDetailViewController_ = std::make_unique<PluginViewController>();
  pluginDetailViewController_->hide();
  pluginDetailViewController_->setEventHandler(eventHandlerForwarder_);
  connect(pluginDetailViewController_.get(), &PluginViewController::shortcutChanged, this,
          &PluginListViewController::shortcutChanged);

  connect(ui_->filterField, &QLineEdit::textChanged, this, [this] { refreshRows(); });
  // Ctrl+F (or the platform's Find) goes to the filter; Down from the filter into the list.
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    ui_->filterField->setFocus(Qt::ShortcutFocusReason);
    ui_->filterField->selectAll();
  });
  ui_->filterField->installEventFilter(this);
  ui_->tableView->viewport()->installEventFilter(this);
  applyTexts();
  refreshRows();
  applyReadablePalette();
}

PluginListViewController::~PluginListViewController() {
  // The form goes before the widgets it names, which may still send events and signals.
  ui_->filterField->removeEventFilter(this);
  ui_->tableView->viewport()->removeEventFilter(this);
  ui_->filterField->disconnect(this);
  pluginTableViewController_->setDelegate(nullptr);
  // The children are owned here, not by the container's view.
  detailContainer_->detachAllChildren();
}

std::shared_ptr<PluginConfigurationEventHandler> PluginListViewController::eventHandler() const {
  return eventHandlerForwarder_->base();
}

void PluginListViewController::setEventHandler(
    std::shared_ptr<PluginConfigurationEventHandler> handler) {
  eventHandlerForwarder_->setBase(std::move(handler));
}

void PluginListViewController::show(PluginOverviewViewModel plugins) {
  viewModel_ = std::move(plugins);
  refreshRows();
}

void PluginListViewController::refreshRows() {
  const QString filter = ui_->filterField->text();
  // Without a filter the rows come straight from the overview, without a filtered copy.
  auto items = filter.trimmed().isEmpty()
                   ? pluginTableItems(viewModel_)
                   : pluginTableItems(filtered(viewModel_, filter.toStdString()));
  const bool noMatch = !filter.trimmed().isEmpty() &&
                       std::none_of(items.begin(), items.end(),
                                    [](const PluginTableItem& item) { return !item.isGroup(); });
  pluginTableViewController_->replace(std::move(items));
  // Said over the list, below the "Enabled Plugins" header that stays its first row.
  noMatchLabel_->setText(QString::fromStdString(
      loading_ ? localizedString("Loading plugins\u2026",
                                 "Line over the list of plugins while they are being loaded")
               : localizedString("No plugins match",
                                 "Line over the list of plugins when the filter matches none")));
  placeListLine();
  noMatchLabel_->setVisible(noMatch || loading_);
}

void PluginListViewController::placeListLine() {
  const int headerHeight = ui_->tableView->sizeHintForRow(0);
  noMatchLabel_->move(12, std::max(headerHeight, 0) + 8);
  noMatchLabel_->resize(std::max(ui_->tableView->viewport()->width() - 24, 40),
                        noMatchLabel_->sizeHint().height());
}

void PluginListViewController::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  refreshRows();
}

std::optional<PluginIdentifier> PluginListViewController::selectedPlugin() const {
  return selectedPluginIdentifier(pluginTableViewController_->items(),
                                  pluginTableViewController_->selectedRow());
}

bool PluginListViewController::selectPlugin(const PluginIdentifier& identifier) {
  const auto& items = pluginTableViewController_->items();
  for (std::size_t row = 0; row < items.size(); ++row) {
    const auto* model = items[row].pluginViewModel();
    if (model != nullptr && model->id() == identifier) {
      pluginTableViewController_->selectRow(static_cast<int>(row));
      return true;
    }
  }
  pluginTableViewController_->selectRow(-1);
  return false;
}

QString PluginListViewController::filterText() const { return ui_->filterField->text(); }

void PluginListViewController::setFilterText(const QString& text) {
  ui_->filterField->setText(text);
}

void PluginListViewController::didSelectPlugin(const std::optional<PluginIdentifier>& identifier) {
  replace(PluginListContent::forSelection(viewModel_, identifier));
}

void PluginListViewController::replace(const PluginListContent& content) {
  if (const PluginViewModel* model = content.pluginViewModel()) {
    // Switch first, so that the detail is in place before it is filled.
    setActiveViewController(pluginDetailViewController_.get());
    pluginDetailViewController_->show(*model);
  } else {
    setActiveViewController(emptySelectionDetailViewController_.get());
  }
}

void PluginListViewController::setActiveViewController(QWidget* controller) {
  setActiveChild(activeViewController_, controller, *detailContainer_);
}

void PluginListViewController::applyTexts() {
  ui_->filterField->setPlaceholderText(QString::fromStdString(
      localizedString("Filter", "Placeholder of the field that filters the list of plugins")));
  const QString listName =
      QString::fromStdString(localizedString("Plugins", "Accessible name of the list of plugins"));
  ui_->tableView->setAccessibleName(listName);
  ui_->filterField->setAccessibleName(ui_->filterField->placeholderText());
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
  if (applyingPalette_) return;
  applyingPalette_ = true;
  // The palette the screen would have on its own, its greyed-out and placeholder texts made
  // legible: a disabled plugin's labels stay disabled widgets, drawn readable.
  const QPalette inherited =
      parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette(this);
  const QPalette readable = readablePalette(inherited);
  if (readable != palette()) setPalette(readable);
  applyingPalette_ = false;
}

}  // namespace quillantra

namespace quillantra {

bool PluginListViewController::eventFilter(QObject* watched, QEvent* event) {
  // The line over the list spans the list, however wide it becomes.
  if (watched == ui_->tableView->viewport() && event->type() == QEvent::Resize) placeListLine();
  if (watched == ui_->filterField && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
    ui_->tableView->setFocus(Qt::TabFocusReason);
    if (pluginTableViewController_->selectedRow() < 0) {
      const auto& items = pluginTableViewController_->items();
      for (std::size_t row = 0; row < items.size(); ++row) {
        if (!items[row].isGroup()) {
          pluginTableViewController_->selectRow(static_cast<int>(row));
          break;
        }
      }
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillantra
