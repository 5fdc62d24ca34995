// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_table_view_controller.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace quillantra {

namespace {

// Group rows as headers: the title small and bold in a muted colour, no item frame.
class PluginCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideRight;
    option->features &= ~QStyleOptionViewItem::WrapText;
    if (index.data(PluginTableModel::IsGroupRole).toBool()) {
      option->font.setBold(true);
      option->font.setPointSizeF(option->font.pointSizeF() * 0.9);
      if (!(option->state & QStyle::State_Selected)) {
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::PlaceholderText));
      }
    } else {
      option->rect.adjust(12, 0, 0, 0);  // plugin rows indented below their header
    }
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!(option.state & QStyle::State_Selected)) {
      // A row that is only current is not marked: the view makes the first row current when
      // the list gets the focus with nothing selected, and nothing is selected until the user
      // moves to a row (which selects it).
      QStyleOptionViewItem plain = option;
      plain.state &= ~QStyle::State_HasFocus;
      QStyledItemDelegate::paint(painter, plain, index);
      return;
    }
    if (index.data(PluginTableModel::IsGroupRole).toBool()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The selection highlight spans the whole row, the text keeps its indent.
    QStyleOptionViewItem full = option;
    QStyledItemDelegate::initStyleOption(&full, index);
    full.text.clear();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &full, painter, option.widget);
    QStyledItemDelegate::paint(painter, option, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(option.fontMetrics.height() + 8);
    return size;
  }
};

}  // namespace

struct PluginTableViewController::Private {
  QListView* tableView;
  PluginTableModel* model;  // a child of the controller
  PluginTableViewControllerDelegate* delegate = nullptr;
  bool replacing = false;
};

PluginTableViewController::PluginTableViewController(QListView* tableView, QObject* parent)
    : QObject(parent),
      d_(std::make_unique<Private>(Private{tableView, new PluginTableModel(this)})) {
  d_->tableView->setModel(d_->model);
  d_->tableView->setItemDelegate(new PluginCellDelegate(d_->tableView));
  d_->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
  d_->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  d_->tableView->setUniformItemSizes(true);
  d_->tableView->setTextElideMode(Qt::ElideRight);
  d_->tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  d_->tableView->setWordWrap(false);
  connect(d_->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!d_->replacing) notifyDelegateAboutSelectionChange();
  });
}

int PluginTableViewController::selectedRow() const {
  const QModelIndexList rows = d_->tableView->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

const PluginTableViewController::Item* PluginTableViewController::selectedItem() const {
  return itemAt(items(), selectedRow());
}

void PluginTableViewController::replace(std::vector<Item> items) {
  const SelectionAfterReplace after = selectionAfterReplace(this->items(), selectedRow(), items);
  d_->replacing = true;
  d_->model->setItems(std::move(items));
  QItemSelectionModel* selection = d_->tableView->selectionModel();
  switch (after.kind) {
    case SelectionAfterReplace::Kind::unchanged:
      break;
    case SelectionAfterReplace::Kind::select: {
      const QModelIndex index = d_->model->index(static_cast<int>(after.row));
      selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      d_->tableView->scrollTo(index);
      break;
    }
    case SelectionAfterReplace::Kind::clear:
      selection->clearSelection();
      break;
  }
  d_->replacing = false;
  // The model reset drops the selection without a signal, and selecting the row again may or
  // may not signal: the delegate hears once, whatever happened.
  if (after.kind != SelectionAfterReplace::Kind::unchanged) notifyDelegateAboutSelectionChange();
}

void PluginTableViewController::selectRow(int row) {
  QItemSelectionModel* selection = d_->tableView->selectionModel();
  if (itemAt(items(), row) == nullptr) {
    selection->clearSelection();
    return;
  }
  const QModelIndex index = d_->model->index(row);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  d_->tableView->scrollTo(index);
}

void PluginTableViewController::notifyDelegateAboutSelectionChange() {
  const auto identifier = selectedPluginIdentifier(items(), selectedRow());
  if (d_->delegate == nullptr) return;
  d_->delegate->didSelectPlugin(identifier);
}

PluginTableViewController::~PluginTableViewController() = default;

void PluginTableViewController::setDelegate(PluginTableViewControllerDelegate* delegate) {
  d_->delegate = delegate;
}

PluginTableViewControllerDelegate* PluginTableViewController::delegate() const {
  return d_->delegate;
}

QListView* PluginTableViewController::tableView() const { return d_->tableView; }

PluginTableModel* PluginTableViewController::model() const { return d_->model; }

const std::vector<PluginTableViewController::Item>& PluginTableViewController::items() const {
  return d_->model->items();
}

}  // namespace quillantra
