// SPDX-License-Identifier: MIT
#include "run_plugin_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace quillantra::notes {

// Lists the entries handed in and rebuilds the list whenever the filter text changes. Enter in the
// field and activating an item both lead to runCurrent(), which closes the dialog and emits
// runRequested() with the id stored in the item.
RunPluginDialog::RunPluginDialog(QList<Entry> entries, QWidget* parent)
    : QDialog(parent),
      entries_(std::move(entries)),
      filter_(new QLineEdit),
      list_(new QListWidget) {
  setObjectName(QStringLiteral("runPluginDialog"));
  setWindowTitle(tr("Run Plugin"));
  setAttribute(Qt::WA_DeleteOnClose);
  filter_->setPlaceholderText(tr("Plugin name"));
  filter_->setAccessibleName(tr("Plugin name"));
  list_->setAccessibleName(tr("Plugins"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(list_);
  connect(filter_, &QLineEdit::textChanged, this, &RunPluginDialog::refilter);
  connect(filter_, &QLineEdit::returnPressed, this, &RunPluginDialog::runCurrent);
  connect(list_, &QListWidget::itemActivated, this, &RunPluginDialog::runCurrent);
  refilter(QString());
  resize(420, 360);
}

void RunPluginDialog::refilter(const QString& text) {
  list_->clear();
  for (const Entry& entry : entries_) {
    if (!text.isEmpty() && !entry.title.contains(text, Qt::CaseInsensitive)) continue;
    auto* item = new QListWidgetItem(entry.title, list_);
    item->setData(Qt::UserRole, QString::fromStdString(entry.id.rawValue()));
  }
  // Making the first match current lets Enter in the field run it without touching the list; with
  // no match, runCurrent() finds no item and leaves the dialog open.
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void RunPluginDialog::runCurrent() {
  QListWidgetItem* item = list_->currentItem();
  if (item == nullptr) return;
  const PluginIdentifier id(item->data(Qt::UserRole).toString().toStdString());
  // Closing triggers WA_DeleteOnClose, but QDialog deletes itself through deleteLater(), so the
  // signal can still be emitted afterwards.
  accept();
  emit runRequested(id);
}

}  // namespace quillantra::notes
