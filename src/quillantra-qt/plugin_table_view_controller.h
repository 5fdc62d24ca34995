// SPDX-License-Identifier: MIT
#pragma once

#include <QListView>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

#include "quillantra-qt/plugin_table_model.h"
#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/plugin_table_item.h"

namespace quillantra {

// Told about every change of the plugin list's selection.
class QUILLANTRA_EXPORT PluginTableViewControllerDelegate {
 public:
  virtual ~PluginTableViewControllerDelegate() = default;
  // The plugin of the selected row; none when nothing or a group row is selected.
  virtual void didSelectPlugin(const std::optional<PluginIdentifier>& identifier) = 0;
};

// Runs the grouped plugin list in a list view it is given: the rows' model, the painting of
// group rows as headers, and the selection, which follows the selected plugin when the rows
// are replaced. Single selection; the view shows no widget per row.
class QUILLANTRA_EXPORT PluginTableViewController final : public QObject {
  Q_OBJECT

 public:
  // One row of the list.
  using Item = PluginTableItem;

  // Takes over `tableView` (not owned): its model, its painting and its selection.
  explicit PluginTableViewController(QListView* tableView, QObject* parent = nullptr);
  // Leaves the list view as it is.
  ~PluginTableViewController() override;

  // Not owned; it must outlive this controller or be cleared. Initially none.
  void setDelegate(PluginTableViewControllerDelegate* delegate);
  // The object told about selection changes; none when not set.
  [[nodiscard]] PluginTableViewControllerDelegate* delegate() const;

  // The list view it runs.
  [[nodiscard]] QListView* tableView() const;
  // The rows' model.
  [[nodiscard]] PluginTableModel* model() const;
  // The rows, in order.
  [[nodiscard]] const std::vector<Item>& items() const;

  // Replaces every row. A selected plugin is selected again at its first new row, or no row
  // stays selected when it is gone, and the delegate then hears of the selection once; a
  // selected group row or no selection is left to the view.
  void replace(std::vector<Item> items);

  // The selected row's item, or none.
  [[nodiscard]] const Item* selectedItem() const;
  // The selected row; -1 for none.
  [[nodiscard]] int selectedRow() const;
  // Selects exactly the row, or no row for one outside the items; the delegate hears of a
  // change of the selection.
  void selectRow(int row);

 private:
  void notifyDelegateAboutSelectionChange();

  // The state lives behind this pointer, so that it can change without changing the class's
  // size for hosts built against the library.
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace quillantra
