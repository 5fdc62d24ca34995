// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_uninstall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "quillantra/checksum/checksum.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/record_file.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

namespace fs = std::filesystem;

class PluginUninstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"user/a-first", "user/b-copy"}) plugin(folder, "com.example.same");
    plugin("user/c-other", "com.example.other");
    fs::create_directories(root_.pathOf("state"));
    ASSERT_TRUE(writeRecordFile(records(), {record("com.example.same"), record("com.example.other"),
                                            record("com.example.not-loaded")}));
  }
  void plugin(const std::string& folder, const std::string& name) {
    testsupport::ManifestFields fields;
    fields.name = name;
    root_.write(folder + "/manifest.json", testsupport::manifestJson(fields));
    root_.write(folder + "/main.js", "output.insert.text = '" + folder + "';");
  }
  static InstalledPlugin record(const std::string& id) {
    return InstalledPlugin(PluginIdentifier(id), Checksum(std::string(64, 'a')));
  }
  std::string records() const { return root_.pathOf("state/enabled.json"); }
  std::vector<std::string> recordedIds() const {
    std::vector<std::string> ids;
    const auto read = readRecordFile(records());
    EXPECT_TRUE(read);
    if (read) {
      for (const auto& r : *read) ids.push_back(r.id().rawValue());
    }
    return ids;
  }

  testsupport::TemporaryFolder root_;
};

TEST_F(PluginUninstallTest, TheFolderInUseIsTheLastOfItsNameAndShadowsTheEarlierOnes) {
  const PluginFolders folders = loadPluginFolders({}, {root_.pathOf("user")});
  const PluginIdentifier same("com.example.same");
  EXPECT_EQ(folders.folderInUse(same), root_.pathOf("user/b-copy"));
  EXPECT_THAT(folders.shadowedFolders(same), ::testing::ElementsAre(root_.pathOf("user/a-first")));
  EXPECT_TRUE(folders.shadowedFolders(PluginIdentifier("com.example.other")).empty());
  EXPECT_EQ(folders.folderInUse(PluginIdentifier("com.example.none")), std::nullopt);
}

TEST_F(PluginUninstallTest, TheRecordGoesFirstThenTheFolderMovesToTheTrash) {
  const PluginIdentifier same("com.example.same");
  auto moved = uninstallPluginFolder(root_.pathOf("user/b-copy"), same, records());
  ASSERT_TRUE(moved) << moved.error().describe();
  EXPECT_EQ(*moved, root_.pathOf("user/.trash/b-copy"));
  EXPECT_TRUE(fs::exists(root_.pathOf("user/.trash/b-copy/main.js")));
  EXPECT_FALSE(fs::exists(root_.pathOf("user/b-copy")));
  // Every other record stays, that of a plugin not loaded now included.
  EXPECT_EQ(recordedIds(),
            (std::vector<std::string>{"com.example.other", "com.example.not-loaded"}));

  // The shadowed folder now stands in, disabled; a second folder of one name gets a free name.
  plugin("user/b-copy", "com.example.same");
  moved = uninstallPluginFolder(root_.pathOf("user/b-copy/"), same, records());
  ASSERT_TRUE(moved) << moved.error().describe();
  EXPECT_EQ(*moved, root_.pathOf("user/.trash/b-copy 2"));
}

TEST_F(PluginUninstallTest, AnUnusableRecordFileLeavesTheFolderWhereItWas) {
  root_.write("state/enabled.json", "[{\"id\": ");
  const auto moved = uninstallPluginFolder(root_.pathOf("user/c-other"),
                                           PluginIdentifier("com.example.other"), records());
  ASSERT_FALSE(moved);
  EXPECT_TRUE(moved.error().record.has_value());
  EXPECT_THAT(moved.error().describe(), ::testing::HasSubstr("the plugin was not uninstalled"));
  EXPECT_TRUE(fs::exists(root_.pathOf("user/c-other/main.js")));
}

}  // namespace
}  // namespace quillantra
