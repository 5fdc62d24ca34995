// SPDX-License-Identifier: MIT
// Prints the size and alignment of every exported class of the Qt library, one "Name size
// alignment" line each, as a host compiled against the installed headers sees them. The layout
// check compares them with the reviewed record abi/libquillantra-qt0.layout: a class whose size
// changes breaks every host built against libquillantra-qt.so.0, which the symbol list alone
// does not see.
#include <cstdio>

#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/plugin_table_model.h"
#include "quillantra-qt/plugin_table_view_controller.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra-qt/qt_localized_strings.h"
#include "quillantra-qt/shortcut_recorder.h"

namespace {

template <typename T>
void print(const char* name) {
  std::printf("%s %zu %zu\n", name, sizeof(T), alignof(T));
}

}  // namespace

int main() {
  using namespace quillantra;
  print<PluginListViewController>("PluginListViewController");
  print<PluginTableModel>("PluginTableModel");
  print<PluginTableViewController>("PluginTableViewController");
  print<PluginTableViewControllerDelegate>("PluginTableViewControllerDelegate");
  print<PluginViewController>("PluginViewController");
  print<QtLocalizedStrings>("QtLocalizedStrings");
  print<ShortcutRecorder>("ShortcutRecorder");
  return 0;
}
