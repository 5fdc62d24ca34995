// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QWidget>

#include "quillantra/presentation/plugin_detail.h"

namespace quillantra {

// The integrity banner: a yellow strip, painted by the widget itself, holding the warning as
// bold title and regular body at the small font size. The text is dark on every palette, since
// the yellow does not change with it, and cannot be selected. A hidden banner takes no room: the
// layout gives its space, and the spacing below it, to the controls that follow.
class PluginWarningView : public QWidget {
  Q_OBJECT

 public:
  explicit PluginWarningView(QWidget* parent = nullptr);

  [[nodiscard]] QLabel* warningLabel() const { return warningLabel_; }

  // Puts the two runs into the label, escaped, so that translated texts show as they stand.
  void setWarning(const PluginWarningText& warning);

  // The banner's yellow and its text colour.
  [[nodiscard]] static QColor yellow();
  [[nodiscard]] static QColor textColor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyFonts();
  QLabel* warningLabel_;
};

}  // namespace quillantra
