// SPDX-License-Identifier: MIT
// A tiny host of the management screen built against the installed package: it loads the
// plugin folder given on the command line into a store, shows the screen offscreen with the
// plugin selected, presses Enable, and writes a picture of the screen to the second argument.
#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra-qt/qt_localized_strings.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/store/plugin_store.h"

namespace {

using namespace quillantra;

// The store's delegate: shows the fresh overview after every change.
class Screen : public PluginStoreDelegate {
 public:
  explicit Screen(PluginListViewController& list) : list_(list) {}
  void pluginStoreDidChange(PluginStore& store) override {
    std::vector<PluginViewModel> models;
    for (const auto& state : store.all()) models.push_back(PluginViewModel::from(state));
    list_.show(PluginOverviewViewModel(std::move(models), byTitle));
  }

 private:
  PluginListViewController& list_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installLocalizedStrings(std::make_shared<QtLocalizedStrings>());
  auto plugin = Plugin::load(Folder::atPath(argv[1]));
  if (!plugin) {
    std::fprintf(stderr, "%s\n", plugin.error().describe().c_str());
    return 1;
  }
  const PluginIdentifier id = plugin->id();
  auto store = PluginStore::make({AvailablePlugin(*plugin, PluginType::userInstalled)}, {});

  PluginListViewController list;
  auto screen = std::make_shared<Screen>(list);
  store->setDelegate(screen);
  list.setEventHandler(store);
  screen->pluginStoreDidChange(*store);
  list.resize(760, 420);
  list.show();
  if (!list.selectPlugin(id)) return 1;
  auto* enable = list.pluginDetailViewController()->findChild<QPushButton*>("enableButton");
  if (enable == nullptr || enable->isHidden()) return 1;
  enable->click();
  if (list.viewModel().enabled().size() != 1 || list.selectedPlugin() != id) return 1;
  if (!list.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) return 1;
  std::printf("qt consumer ok: %s enabled\n", id.rawValue().c_str());
  return 0;
}
