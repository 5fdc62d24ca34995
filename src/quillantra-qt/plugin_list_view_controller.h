// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QWidget>
#include <memory>
#include <optional>

#include "quillantra-qt/plugin_table_view_controller.h"
#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/event_handler_forwarding.h"
#include "quillantra/presentation/plugin_list_content.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/store/plugin_configuration_event_handler.h"

class QLabel;

namespace Ui {
class PluginListViewController;
}

namespace quillantra {

class EmptyViewController;
class PluginViewController;

// The plugin-management screen, for a host to embed (a settings page, a window): beside each
// other, a filter field over the grouped plugin list ("Enabled Plugins", "Plugins with
// Warnings", "Disabled Plugins"), and the detail area, which holds exactly one child: the
// detail of the selected plugin, or an empty view when nothing, a group row or a plugin the
// overview no longer holds is selected.
//
// Use: make one, set the event handler, and call show() with a fresh overview whenever the
// catalogue changes (a PluginStore serves as the handler, and its delegate builds the overview
// again). The Enable, Re-Enable, Disable and Uninstall buttons call the handler with the shown
// plugin's identifier; the selection follows the plugin through every show(). The screen keeps
// no state of its own beyond what it shows, and is used on the user-interface thread only.
class QUILLANTRA_EXPORT PluginListViewController : public QWidget,
                                                   private PluginTableViewControllerDelegate {
  Q_OBJECT

 public:
  // What the detail area shows: a plugin, or the empty view.
  using Content = PluginListContent;

  // The screen with its form loaded and no plugins shown.
  explicit PluginListViewController(QWidget* parent = nullptr);
  // Releases the form and the detail views.
  ~PluginListViewController() override;

  // The host's handler of the buttons, held strongly; readable and replaceable at any time,
  // also while a detail is shown. With none, the buttons do nothing.
  [[nodiscard]] std::shared_ptr<PluginConfigurationEventHandler> eventHandler() const;
  // Sets the handler of the buttons; null for none.
  void setEventHandler(std::shared_ptr<PluginConfigurationEventHandler> handler);

  // Shows the overview: the rows are rebuilt (filtered by the filter field's text), the group
  // titles looked up again, and a selected plugin stays selected at its new row with the
  // detail refilled from this overview.
  void show(PluginOverviewViewModel plugins);
  using QWidget::show;

  // The overview shown last; initially that of no plugins.
  [[nodiscard]] const PluginOverviewViewModel& viewModel() const;

  // The selected plugin; none when nothing or a group row is selected.
  [[nodiscard]] std::optional<PluginIdentifier> selectedPlugin() const;
  // Selects the plugin's first row and shows its detail; false, selecting nothing, when the
  // list (as filtered) has no such row.
  bool selectPlugin(const PluginIdentifier& identifier);

  // Says "Loading plugins…" over the list while the host loads the catalogue off its thread;
  // the rows shown meanwhile (none at first) stay usable.
  void setLoading(bool loading);
  // Whether the list says that the plugins are being loaded.
  [[nodiscard]] bool isLoading() const;

  // The filter field's text: only plugins whose texts hold it are listed.
  [[nodiscard]] QString filterText() const;
  // Sets the filter field's text and lists the plugins again.
  void setFilterText(const QString& text);

  // What a host may need to reach: the detail (for its shortcut provider), the child the
  // detail area shows now, and the list.
  [[nodiscard]] PluginViewController* pluginDetailViewController() const;
  // The child the detail area shows now: the detail or the empty view.
  [[nodiscard]] QWidget* activeViewController() const;
  // The controller of the list.
  [[nodiscard]] PluginTableViewController* pluginTableViewController() const;

 signals:
  // The user recorded or cleared a plugin's shortcut in the detail view.
  void shortcutChanged(const quillantra::PluginIdentifier& identifier,
                       const QKeySequence& shortcut);

 protected:
  // Looks every text up again when the language changes.
  void changeEvent(QEvent* event) override;
  // The Down key in the filter field moves to the list, selecting its first plugin; the line
  // over the list follows the list's width.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class DetailContainer;

  void didSelectPlugin(const std::optional<PluginIdentifier>& identifier) override;
  void replace(const PluginListContent& content);
  void setActiveViewController(QWidget* controller);
  void applyTexts();
  void refreshRows();
  void placeListLine();
  void applyReadablePalette();

  // The state lives behind this pointer, so that it can change without changing the class's
  // size for hosts built against the library.
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace quillantra
