// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "quillantra/plugin/plugin_identifier.h"

class QLineEdit;
class QListWidget;

namespace quillantra::notes {

// "Run Plugin…": the runnable plugins in a list that the field above it filters as one types;
// Enter or a double-click runs the chosen one, Esc closes. Reachable however long the Plugins
// menu grows.
class RunPluginDialog : public QDialog {
  Q_OBJECT

 public:
  struct Entry {
    PluginIdentifier id;
    QString title;
  };
  RunPluginDialog(QList<Entry> entries, QWidget* parent = nullptr);

  [[nodiscard]] QLineEdit* filterField() const { return filter_; }
  [[nodiscard]] QListWidget* list() const { return list_; }

 signals:
  void runRequested(const quillantra::PluginIdentifier& id);

 private:
  void refilter(const QString& text);
  void runCurrent();

  QList<Entry> entries_;
  QLineEdit* filter_;
  QListWidget* list_;
};

}  // namespace quillantra::notes
