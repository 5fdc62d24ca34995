// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace quillantra {

// The detail area when no plugin is selected: a plain, empty view made in code.
class EmptyViewController final : public QWidget {
  Q_OBJECT

 public:
  explicit EmptyViewController(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("emptySelectionDetailView"));
  }
};

}  // namespace quillantra
