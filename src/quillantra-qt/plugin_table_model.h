// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <memory>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/presentation/plugin_table_item.h"

namespace quillantra {

// The rows of the plugin list as an item model: one row per PluginTableItem, one column.
class QUILLANTRA_EXPORT PluginTableModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  // The item data roles beyond Qt's own.
  enum Role {
    // "Quillantra.pluginCellView" or "Quillantra.groupCellView": the row's kind.
    CellIdentifierRole = Qt::UserRole + 1,
    // Whether the row is a group header.
    IsGroupRole,
    // The plugin's identifier (raw value); none for a group row.
    PluginIdentifierRole,
  };

  // "Quillantra.pluginCellView": the cell identifier of a plugin row.
  static const QString& pluginCellView();
  // "Quillantra.groupCellView": the cell identifier of a group row.
  static const QString& groupCellView();

  // A model without rows.
  explicit PluginTableModel(QObject* parent = nullptr);
  // Releases the rows.
  ~PluginTableModel() override;

  // Replaces every row (a model reset).
  void setItems(std::vector<PluginTableItem> items);
  // The rows, in order.
  [[nodiscard]] const std::vector<PluginTableItem>& items() const;

  // The number of rows; none below a row.
  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Display: the group title or the plugin's label on one line; tool tip and accessible
  // text: the whole text.
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  // Every row is enabled and selectable, group rows too: selecting one shows the empty detail.
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // The state lives behind this pointer, so that it can change without changing the class's
  // size for hosts built against the library.
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace quillantra
