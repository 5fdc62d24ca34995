// SPDX-License-Identifier: MIT
#include "quillantra-qt/consent_dialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace quillantra {

bool askToEnable(QWidget* parent, const ConsentText& text) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("consentDialog"));
  box.setIcon(QMessageBox::Question);
  box.setTextFormat(Qt::PlainText);
  // All of it as plain text in one label: a plugin's title or a file name is never markup.
  QStringList lines{QString::fromStdString(text.question), QString()};
  for (const auto& line : text.lines()) lines << QString::fromStdString(line);
  box.setText(lines.join(QLatin1Char('\n')));
  auto* enable = box.addButton(QString::fromStdString(text.confirmTitle), QMessageBox::AcceptRole);
  enable->setObjectName(QStringLiteral("enableButton"));
  auto* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == static_cast<QAbstractButton*>(enable);
}

}  // namespace quillantra
