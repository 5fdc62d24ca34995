// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/plugin_detail.h"
#include "quillantra/presentation/plugin_view_model.h"
#include "quillantra/store/plugin_configuration_event_handler.h"

namespace Ui {
class PluginViewController;
}

namespace quillantra {

// The detail view of one plugin, built from the library's own form: title, authors,
// description, version, release date, the inputs and outputs as tokens, the integrity banner,
// a shortcut recorder and the enable, disable and uninstall buttons (an install button exists
// but is never offered). show() applies PluginDetail::of and nothing else; the buttons call the
// event handler with the shown plugin's identifier, and do nothing before a plugin was shown or
// without a handler.
//
// The shortcut recorder is a ShortcutRecorder (a QKeySequenceEdit). When the form loads its
// clear button is switched on (the one option set at load), so that a recorded shortcut can be
// removed again; it is enabled exactly when the shown plugin is. It takes one safe combination,
// and a refusal is explained under it; the host says which combinations are taken. The library
// stores no shortcut: it reports what the user records through shortcutChanged, and asks the
// shortcut provider, when one is set, what to show for a plugin.
class QUILLANTRA_EXPORT PluginViewController : public QWidget {
  Q_OBJECT

 public:
  // What the recorder shows for a plugin; an empty sequence for none.
  using ShortcutProvider = std::function<QKeySequence(const PluginIdentifier&)>;
  // Who else uses a key combination, seen from the plugin shown (the host's commands, other
  // plugins): a name for the refusal under the recorder, or none when the combination is free.
  using TakenShortcutProvider =
      std::function<std::optional<QString>(const PluginIdentifier&, const QKeySequence&)>;
  // Lines that only the host knows about a plugin (which folder is in use and which one it
  // shadows, where a package came from), shown with the detail below the description, one
  // plain text each, in order; an empty list for none.
  using HostLinesProvider = std::function<QStringList(const PluginIdentifier&)>;

  // The view with its form loaded, showing no plugin (PluginDetail::loaded).
  explicit PluginViewController(QWidget* parent = nullptr);
  // Releases the form.
  ~PluginViewController() override;

  // Held strongly; the list gives its forwarding handler here.
  [[nodiscard]] const std::shared_ptr<PluginConfigurationEventHandler>& eventHandler() const;
  // Sets the handler of the buttons; null for none.
  void setEventHandler(std::shared_ptr<PluginConfigurationEventHandler> handler);

  // Sets what the shortcut recorder shows for a plugin; empty for nothing.
  void setShortcutProvider(ShortcutProvider provider);
  // Sets who answers whether a combination is taken; empty: only the fixed rules apply.
  void setTakenShortcutProvider(TakenShortcutProvider provider);
  // Sets the host's lines and shows them for the plugin shown now; empty for none.
  void setHostLinesProvider(HostLinesProvider provider);
  // Asks the host's provider again for the plugin shown, when the host's lines changed
  // without a new overview.
  void refreshHostLines();
  // The host's lines shown now.
  [[nodiscard]] QStringList hostLines() const;

  // Fills every text and control state from the view model; nothing of an earlier plugin stays.
  void show(const PluginViewModel& plugin);
  using QWidget::show;

  // The plugin shown last: the target of the button actions.
  [[nodiscard]] const std::optional<PluginIdentifier>& pluginIdentifier() const;
  // What the view shows now.
  [[nodiscard]] const PluginDetail& detail() const;

  // The button actions.
  void installPlugin();
  // Asks the handler to uninstall the shown plugin.
  void uninstallPlugin();
  // Asks the handler to enable (or re-enable) the shown plugin.
  void enablePlugin();
  // Asks the handler to disable the shown plugin.
  void disablePlugin();

 signals:
  // The user recorded (or, with an empty sequence, cleared) the shortcut of the shown plugin.
  void shortcutChanged(const quillantra::PluginIdentifier& identifier,
                       const QKeySequence& shortcut);

 protected:
  // Looks every text up again when the language changes.
  void changeEvent(QEvent* event) override;
  // Enter and Return press a focused button; the second press of a double-click is dropped, as
  // the first may have put another button (Enable for Disable) under the pointer.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply(const PluginDetail& detail);
  void showShortcutMessage(const QString& text);
  void applyStaticTexts();
  void updateSubviewEnablement(bool enabled);

  // The state lives behind this pointer, so that it can change without changing the class's
  // size for hosts built against the library.
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace quillantra
