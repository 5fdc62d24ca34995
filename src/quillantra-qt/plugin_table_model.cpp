// SPDX-License-Identifier: MIT
#include "quillantra-qt/plugin_table_model.h"

#include "quillantra-qt/display_text.h"

namespace quillantra {

namespace {

// The row's text with its title as `shown` makes it; the warning marker after the title stays.
QString rowText(const PluginTableItem& item, QString (*shown)(const QString&)) {
  const std::string text = item.text();
  const auto* model = item.pluginViewModel();
  // A group row has no view model, and a text that does not begin with the title cannot be split;
  // both go through `shown` whole.
  if (model == nullptr || !text.starts_with(model->title())) {
    return shown(QString::fromStdString(text));
  }
  // Only the title is passed to `shown`, so cutting it cannot lose the marker: 5,000 letters
  // become 4,096, an ellipsis and then the marker.
  return shown(QString::fromStdString(model->title())) +
         QString::fromStdString(text.substr(model->title().size()));
}

QString toolTipText(const QString& text) {
  return withBidiControlsNeutralized(cutForDisplay(text));
}

}  // namespace

const QString& PluginTableModel::pluginCellView() {
  // Made once at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const QString identifier = QStringLiteral("Quillantra.pluginCellView");
  return identifier;
}

const QString& PluginTableModel::groupCellView() {
  static const QString identifier = QStringLiteral("Quillantra.groupCellView");
  return identifier;
}

struct PluginTableModel::Private {
  std::vector<PluginTableItem> items;
};

PluginTableModel::PluginTableModel(QObject* parent)
    : QAbstractListModel(parent), d_(std::make_unique<Private>()) {}

PluginTableModel::~PluginTableModel() = default;

const std::vector<PluginTableItem>& PluginTableModel::items() const { return d_->items; }

void PluginTableModel::setItems(std::vector<PluginTableItem> items) {
  // Views drop their indexes and selection at a reset, so whoever calls this has to select the
  // plugin again afterwards.
  beginResetModel();
  d_->items = std::move(items);
  endResetModel();
}

int PluginTableModel::rowCount(const QModelIndex& parent) const {
  // A list has no rows below a row; answering with the count here would make it look like an
  // endless tree.
  if (parent.isValid()) return 0;
  return static_cast<int>(d_->items.size());
}

QVariant PluginTableModel::data(const QModelIndex& index, int role) const {
  // Turns away invalid indexes, those of another model and those past the last row, for example
  // one kept from before a reset.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const PluginTableItem* item = itemAt(d_->items, index.row());
  if (item == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      return rowText(*item, displayLine);
    case Qt::ToolTipRole:
      return rowText(*item, toolTipText);
    case Qt::AccessibleTextRole:
      // Accessible text is cut but keeps its line breaks and bidi controls, unlike the tool tip,
      // which has the controls neutralized.
      return rowText(*item, cutForDisplay);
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
  const PluginTableItem* item = index.isValid() ? itemAt(d_->items, index.row()) : nullptr;
  if (item == nullptr) return Qt::NoItemFlags;
  // A header is no stop for the arrow keys, the mouse or the current-row frame.
  if (item->isGroup()) return Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace quillantra
