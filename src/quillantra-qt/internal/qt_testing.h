// SPDX-License-Identifier: MIT
#pragma once

// Shared by the widget tests: the offscreen application and small view models.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "quillantra/presentation/plugin_view_model.h"
#include "quillantra/store/plugin_configuration_event_handler.h"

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

// A handler that records the requests the screen's buttons make.
class MockHandler : public PluginConfigurationEventHandler {
 public:
  MOCK_METHOD(void, enablePlugin, (const PluginIdentifier&), (override));
  MOCK_METHOD(void, disablePlugin, (const PluginIdentifier&), (override));
  MOCK_METHOD(void, installPlugin, (const PluginIdentifier&), (override));
  MOCK_METHOD(void, uninstallPlugin, (const PluginIdentifier&), (override));
};

}  // namespace quillantra::testsupport
