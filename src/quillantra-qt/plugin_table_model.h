#pragma once

#include <QAbstractListModel>
#include <vector>

#include "quillantra/presentation/plugin_table_item.h"

namespace quillantra {

// The rows of the plugin list as an item model: one row per PluginTableItem, one column.
class PluginTableModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    // "Quillantra.pluginCellView" or "Quillantra.groupCellView": the row's kind.
    CellIdentifierRole = Qt::UserRole + 1,
    IsGroupRole,
    // The plugin's identifier (raw value); none for a group row.
    PluginIdentifierRole,
  };

  static const QString& pluginCellView();
  static const QString& groupCellView();

  explicit PluginTableModel(QObject* parent = nullptr);

  // Replaces every row (a model reset).
  void setItems(std::vector<PluginTableItem> items);
  [[nodiscard]] const std::vector<PluginTableItem>& items() const { return items_; }

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Display: the group title or the plugin's label on one line; tool tip and accessible
  // text: the whole text.
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<PluginTableItem> items_;
};

}  // namespace quillantra
