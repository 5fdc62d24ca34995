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
    if (index.data(PluginTableModel::IsGroupRole).toBool() ||
        !(option.state & QStyle::State_Selected)) {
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

PluginTableViewController::PluginTableViewController(QListView* tableView, QObject* parent)
    : QObject(parent), tableView_(tableView), model_(new PluginTableModel(this)) {
  tableView_->setModel(model_);
  tableView_->setItemDelegate(new PluginCellDelegate(tableView_));
  tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
  tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tableView_->setUniformItemSizes(true);
  tableView_->setTextElideMode(Qt::ElideRight);
  tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableView_->setWordWrap(false);
  connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!replacing_) notifyDelegateAboutSelectionChange();
  });
}

int PluginTableViewController::selectedRow() const {
  const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

const PluginTableViewController::Item* PluginTableViewController::selectedItem() const {
  return itemAt(items(), selectedRow());
}

void PluginTableViewController::replace(std::vector<Item> items) {
  const SelectionAfterReplace after = selectionAfterReplace(this->items(), selectedRow(), items);
  replacing_ = true;
  model_->setItems(std::move(items));
  QItemSelectionModel* selection = tableView_->selectionModel();
  switch (after.kind) {
    case SelectionAfterReplace::Kind::unchanged:
      break;
    case SelectionAfterReplace::Kind::select: {
      const QModelIndex index = model_->index(static_cast<int>(after.row));
      selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      tableView_->scrollTo(index);
      break;
    }
    case SelectionAfterReplace::Kind::clear:
      selection->clearSelection();
      break;
  }
  replacing_ = false;
  // The model reset drops the selection without a signal, and selecting the row again may or
  // may not signal: the delegate hears once, whatever happened.
  if (after.kind != SelectionAfterReplace::Kind::unchanged) notifyDelegateAboutSelectionChange();
}

void PluginTableViewController::selectRow(int row) {
  QItemSelectionModel* selection = tableView_->selectionModel();
  if (itemAt(items(), row) == nullptr) {
    selection->clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  tableView_->scrollTo(index);
}

void PluginTableViewController::notifyDelegateAboutSelectionChange() {
  const auto identifier = selectedPluginIdentifier(items(), selectedRow());
  if (delegate_ == nullptr) return;
  delegate_->didSelectPlugin(identifier);
}

}  // namespace quillantra
