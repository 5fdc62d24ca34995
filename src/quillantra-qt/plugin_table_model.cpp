// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_table_model.h"

namespace quillantra {

const QString& PluginTableModel::pluginCellView() {
  static const QString identifier = QStringLiteral("Quillantra.pluginCellView");
  return identifier;
}

const QString& PluginTableModel::groupCellView() {
  static const QString identifier = QStringLiteral("Quillantra.groupCellView");
  return identifier;
}

PluginTableModel::PluginTableModel(QObject* parent) : QAbstractListModel(parent) {}

void PluginTableModel::setItems(std::vector<PluginTableItem> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

int PluginTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(items_.size());
}

QVariant PluginTableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const PluginTableItem* item = itemAt(items_, index.row());
  if (item == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole: {
      // A row is one line: line and paragraph breaks in a title become spaces.
      QString text = QString::fromStdString(item->text());
      for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
          c = QLatin1Char(' ');
        }
      }
      return text;
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return QString::fromStdString(item->text());
    case CellIdentifierRole:
      return item->isGroup() ? groupCellView() : pluginCellView();
    case IsGroupRole:
      return item->isGroup();
    case PluginIdentifierRole:
      if (const auto* model = item->pluginViewModel()) {
        return QString::fromStdString(model->id().rawValue());
      }
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags PluginTableModel::flags(const QModelIndex& index) const {
  const PluginTableItem* item = index.isValid() ? itemAt(items_, index.row()) : nullptr;
  if (item == nullptr) return Qt::NoItemFlags;
  // A header is no stop for the arrow keys, the mouse or the current-row frame.
  if (item->isGroup()) return Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace quillantra
