#pragma once

// Shared by the widget tests: the offscreen application and small view models.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "quillantra/presentation/plugin_view_model.h"

namespace quillantra::testsupport {

// The application, made on first use on the offscreen platform (set here, before Qt reads
// it), so that the tests need no display.
QApplication& application();

PluginViewModel viewModel(const std::string& id, PluginViewModel::Enablement enablement,
                          const std::string& title = "", bool isDeletable = true);

// The named child widget, failing the test when there is none.
template <class W = QWidget>
W* child(const QWidget& parent, const char* name) {
  auto* widget = parent.findChild<W*>(QString::fromLatin1(name));
  if (widget == nullptr) ADD_FAILURE() << "no child " << name;
  return widget;
}

}  // namespace quillantra::testsupport
