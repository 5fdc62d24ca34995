// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "catalogue_listing.h"
#include "commands.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/presentation/table_localized_strings.h"
#include "support/plugin_folder_fixture.h"

namespace quillantra::tool {
namespace {

// The exit codes the tests tell apart: 0 for success, 1 for a command that ran and failed, 2 for a
// command line that does not parse.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the tool's catalogue commands as main() would, with captured output.
Outcome run(std::vector<std::string> args) {
  // The parser takes the first argument as the program's name and skips it.
  args.insert(args.begin(), "quillantra");
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change from here until parsing
  // is done.
  for (auto& arg : args) argv.push_back(arg.data());
  CLI::App app;
  app.require_subcommand(1);
  int exitCode = 0;
  addCatalogueCommands(app, exitCode);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    // The subcommand's callback runs inside parse, so once this returns exitCode holds the
    // command's result.
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // CLI11 reports a help request as an exception too, with exit code 0. Its various codes for
    // real mistakes are all folded into 2.
    exitCode = e.get_exit_code() == 0 ? 0 : 2;
  }
  // The listing is written through stdio's buffer, so it is flushed while stdout still leads to
  // the capture.
  std::fflush(stdout);
  Outcome result{exitCode, testing::internal::GetCapturedStdout(),
                 testing::internal::GetCapturedStderr()};
  // The plugins command installs process-wide strings for the user's locale. They are taken out
  // again so that the next test starts without them.
  installLocalizedStrings(nullptr);
  return result;
}

// A missing file and an empty one both give "", which the tests use to show that no state file was
// written.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two built-in plugins and one user-installed one, a broken folder and a state file path.
class CatalogueCommandsTest : public ::testing::Test {
 protected:
  CatalogueCommandsTest() {
    // The release dates below are written as en_US shows them, whatever the environment says.
    UErrorCode status = U_ZERO_ERROR;
    // The constructor's body runs after the members are initialised, so savedLocale_ already holds
    // the earlier default.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    addPlugin("builtin/count", "org.example.count", "Word Count");
    addPlugin("builtin/index", "org.example.index", "Notes Index");
    addPlugin("user/todo", "org.example.todo", "todo collector");
    // A folder without a manifest: each command that loads the built-in folder reports it on
    // standard error, and the tests have to allow for that line.
    root_.makeFolder("builtin/broken");
  }

  // Everything but the folder, name and title is the same for each plugin, so the listings differ
  // only there. The version 2.0 is shown as 2.0.0.
  void addPlugin(const std::string& folder, const std::string& name, const std::string& title) {
    testsupport::ManifestFields fields;
    fields.name = name;
    fields.title = title;
    fields.appVersion = "2.0";
    fields.releaseDate = "2024-05-20";
    fields.inputJson = R"({"notes": ["all"], "text": []})";
    root_.write(folder + "/manifest.json", testsupport::manifestJson(fields));
    root_.write(folder + "/main.js", "");
  }

  std::vector<std::string> folders() const {
    return {"--builtin", root_.pathOf("builtin"), "--user", root_.pathOf("user"), "--state",
            state_};
  }
  // The identifiers come after the folder options, so every enable or disable also checks that
  // those options take one value each and leave the identifiers alone.
  Outcome command(std::string name, std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {std::move(name)};
    for (auto& arg : folders()) args.push_back(arg);
    for (auto& arg : extra) args.push_back(arg);
    return run(args);
  }

  // The ICU default locale belongs to the whole process, so it is put back for the tests that
  // follow.
  ~CatalogueCommandsTest() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale_, status);
  }

  const icu::Locale savedLocale_ = icu::Locale::getDefault();
  testsupport::TemporaryFolder root_;
  // Built from root_, so it must stay declared after it. The file does not exist until a command
  // writes it, and a missing one means that nothing is enabled.
  const std::string state_ = root_.pathOf("state.json");
};

TEST_F(CatalogueCommandsTest, ListsGroupsAndReportsBrokenFoldersOnStandardError) {
  // Exit code 0 despite the broken folder: one plugin that does not load is reported and skipped,
  // while only a parent folder that cannot be listed fails the command.
  const Outcome listed = command("plugins");
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(
      listed.out,
      "Enabled Plugins\n"
      "\n"
      "Disabled Plugins\n"
      "  Notes Index | 2.0.0 | May 20, 2024 | All Notes | Inserting Text | org.example.index\n"
      "  Word Count | 2.0.0 | May 20, 2024 | All Notes | Inserting Text | org.example.count\n"
      "  todo collector | 2.0.0 | May 20, 2024 | All Notes | Inserting Text | "
      "org.example.todo\n");
  EXPECT_EQ(listed.err, "error: " + root_.pathOf("builtin/broken") +
                            ": manifest.json: cannot read file: No such file or directory\n");
}

TEST_F(CatalogueCommandsTest, EnableDisableAndAStaleChecksumShowInTheGroups) {
  ASSERT_EQ(command("enable", {"org.example.count", "org.example.todo"}).exitCode, 0);
  ASSERT_EQ(command("disable", {"org.example.count"}).exitCode, 0);
  ASSERT_EQ(command("enable", {"org.example.index"}).exitCode, 0);
  root_.write("user/todo/main.js", "// changed");

  const Outcome listed = command("plugins", {"--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const auto json = nlohmann::json::parse(listed.out);
  ASSERT_EQ(json["enabled"].size(), 1u);
  EXPECT_EQ(json["enabled"][0]["id"], "org.example.index");
  EXPECT_EQ(json["enabled"][0]["isDeletable"], false);
  ASSERT_EQ(json["broken"].size(), 1u);
  EXPECT_EQ(json["broken"][0]["label"], "todo collector  \u26A0\uFE0F");
  EXPECT_EQ(json["broken"][0]["enablement"], "needsReenabling");
  EXPECT_EQ(json["broken"][0]["isDeletable"], true);
  EXPECT_EQ(json["broken"][0]["inputs"], nlohmann::json::array({"All Notes"}));
  EXPECT_EQ(json["broken"][0]["outputs"], nlohmann::json::array({"Inserting Text"}));
  ASSERT_EQ(json["disabled"].size(), 1u);
  EXPECT_EQ(json["disabled"][0]["enablement"], "disabled");

  // The keys in the documented order.
  std::vector<std::string> keys;
  // Parsed a second time because nlohmann::json sorts its keys by name, whereas ordered_json keeps
  // them as they were written.
  const auto ordered = nlohmann::ordered_json::parse(listed.out);
  for (const auto& [key, value] : ordered["enabled"][0].items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "title", "authors", "description",
                                            "version", "releaseDate", "isDeletable", "enablement",
                                            "inputs", "outputs"}));

  // Re-enabling accepts the changed files.
  ASSERT_EQ(command("enable", {"org.example.todo"}).exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(command("plugins", {"--json"}).out)["broken"].size(), 0u);
}

TEST_F(CatalogueCommandsTest, RecordsOfPluginsNotLoadedThisTimeAreKept) {
  ASSERT_EQ(command("enable", {"org.example.todo", "org.example.count"}).exitCode, 0);
  const std::string before = contentOf(state_);
  // Without the user folder the todo plugin is not loaded; its record must stay.
  const Outcome disabled = run(
      {"disable", "--builtin", root_.pathOf("builtin"), "--state", state_, "org.example.count"});
  ASSERT_EQ(disabled.exitCode, 0) << disabled.err;
  const auto records = nlohmann::json::parse(contentOf(state_));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["id"], "org.example.todo");
  EXPECT_EQ(records[0], nlohmann::json::parse(before)[1]) << "the record as it was";
}

TEST_F(CatalogueCommandsTest, UnknownIdentifierChangesNothing) {
  ASSERT_EQ(command("enable", {"org.example.count"}).exitCode, 0);
  const std::string before = contentOf(state_);
  // The known identifier comes first on purpose. All of them are looked up before the first
  // change, so index must not be enabled by the time nope is refused.
  const Outcome result = command("enable", {"org.example.index", "org.example.nope"});
  EXPECT_EQ(result.exitCode, 1);
  // Only the end is compared, as the broken built-in folder has put its own error line before this
  // one.
  EXPECT_TRUE(result.err.ends_with(
      "error: no plugin with the identifier \"org.example.nope\" is loaded; nothing was changed\n"))
      << result.err;
  EXPECT_EQ(contentOf(state_), before);
}

TEST_F(CatalogueCommandsTest, UnusableStateFileIsRefusedAndLeftUntouched) {
  // An empty file, broken JSON, an object in place of the array, and an entry with only an id. The
  // empty file is refused and not taken for a missing one, which would mean no plugin is enabled.
  for (const std::string content : {"", "{not json", R"({"id": "x"})", R"([{"id": "x"}])"}) {
    root_.write("state.json", content);
    for (const char* name : {"plugins", "enable", "disable"}) {
      // plugins takes no identifiers: given one, it would end as a parse error with 2 instead of
      // reaching the record file.
      const Outcome result =
          std::string(name) == "plugins" ? command(name) : command(name, {"org.example.count"});
      EXPECT_EQ(result.exitCode, 1) << name << " with " << content;
      EXPECT_TRUE(result.out.empty()) << name;
      EXPECT_NE(result.err.find("error: " + state_ + ": not a valid record file"),
                std::string::npos)
          << result.err;
      EXPECT_EQ(contentOf(state_), content) << name;
    }
  }
}

// Another program holding the record file's lock is waited for a few seconds, then named.
TEST_F(CatalogueCommandsTest, AHeldLockFailsTheChangeWithOneLineAndWritesNothing) {
  ASSERT_EQ(command("enable", {"org.example.count"}).exitCode, 0);
  const std::string before = contentOf(state_);
  // The lock is taken on the folder that holds the record file, not on the file itself. flock
  // belongs to the open file description, so this second opening blocks the command even within
  // one process.
  const int held = ::open(root_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const Outcome result = command("enable", {"org.example.index"});
  ::close(held);
  EXPECT_EQ(result.exitCode, 1);
  // The whole of standard error can be compared here: the lock comes before the folders are
  // loaded, so the broken one is not reported.
  EXPECT_EQ(result.err, "error: " + state_ + ": the record file is locked by another program\n");
  EXPECT_EQ(contentOf(state_), before);
}

// Titles print with their bidirectional controls escaped: none can reorder the line.
TEST_F(CatalogueCommandsTest, ListingsEscapeBidirectionalControls) {
  addPlugin("user/spoof", "org.example.spoof", "\u202Egnp.exe");
  const Outcome listed = command("plugins");
  EXPECT_NE(listed.out.find("  \\u202Egnp.exe | "), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("\u202E"), std::string::npos);
}

TEST_F(CatalogueCommandsTest, ChangesNeedAStateFileAndIdentifiers) {
  // The first command lacks --state, the second an identifier. Both stop in the parser with 2,
  // before any callback runs.
  EXPECT_EQ(run({"enable", "--builtin", root_.pathOf("builtin"), "org.example.count"}).exitCode, 2);
  EXPECT_EQ(run({"disable", "--state", state_}).exitCode, 2);
}

TEST_F(CatalogueCommandsTest, UnlistableFolderFailsTheCommand) {
  const Outcome listed = run({"plugins", "--builtin", root_.pathOf("missing")});
  EXPECT_EQ(listed.exitCode, 1);
  // The heading is still printed although the command fails, so the exit code is what tells a
  // caller that the listing is incomplete.
  EXPECT_EQ(listed.out, "Enabled Plugins\n");
  // The plugin asked for is in the folder that can be listed. The change is refused all the same,
  // because one of the folders given could not be.
  const Outcome changed = run({"enable", "--builtin", root_.pathOf("builtin"), "--user",
                               root_.pathOf("missing"), "--state", state_, "org.example.count"});
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_EQ(contentOf(state_), "") << "nothing may be written";
}

TEST(CatalogueText, GroupTitlesAreLocalised) {
  installLocalizedStrings(
      std::make_shared<TableLocalizedStrings>(std::map<std::string, std::string, std::less<>>{
          {"Enabled Plugins", "Aktiviert"}, {"Disabled Plugins", "Deaktiviert"}}));
  // The empty lists of inputs and outputs show as "-" in the text. The two groups use only the two
  // titles translated above.
  const PluginOverviewViewModel overview(
      {PluginViewModel(PluginIdentifier("x"), "X\nY", {}, "", "1.0.0", "today", true,
                       PluginViewModel::Enablement::disabled, {}, {})},
      byTitle);
  // A line feed in a title must not break the one line of its plugin.
  EXPECT_EQ(catalogueText(overview),
            "Aktiviert\n\nDeaktiviert\n  X Y | 1.0.0 | today | - | - | x\n");
  // The checks above are EXPECTs, which do not leave the test when they fail, so the German titles
  // are removed in either case.
  installLocalizedStrings(nullptr);
}

}  // namespace
}  // namespace quillantra::tool
