// SPDX-License-Identifier: MIT
#include "quillantra/plugin/plugin.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "quillantra/checksum/internal/checksum_file_loading.h"
#include "support/plugin_folder_fixture.h"

namespace quillantra {
namespace {

using testsupport::ManifestFields;
using testsupport::PluginFolder;
using testsupport::TemporaryFolder;
using testsupport::validManifestJson;

// Checks Plugin::load against real folders that fixtures write to disk. The first tests cover what
// a successful load holds, when two plugins are equal and that loads can run in parallel. The
// later ones damage a folder and check which step's error comes back, first as an error value and
// then as the line describe() makes of it. The order fingerprint, manifest, script is part of what
// they pin down.
TEST(Plugin, LoadsManifestScriptAndChecksum) {
  PluginFolder folder("com.example.hello", "output.insertText = 'hi';\n");
  folder.write("README.md", "other files are allowed");
  const Plugin plugin = folder.loadPlugin();
  EXPECT_EQ(plugin.name(), "com.example.hello");
  EXPECT_EQ(plugin.id(), PluginIdentifier("com.example.hello"));
  EXPECT_EQ(plugin.manifest().title(), "Example Plugin");
  EXPECT_EQ(plugin.javaScript().code, "output.insertText = 'hi';\n");
  // The expected checksum comes from a separate fingerprint run, so the variant that keeps file
  // contents while reading must yield the same value as the plain one.
  EXPECT_EQ(plugin.checksum(), *fingerprintFolder(folder.folder()));
}

TEST(Plugin, ReadsTheScriptAsUtf8Text) {
  // The default fixture has an empty script, which is valid text and must load rather than fail.
  PluginFolder empty;
  EXPECT_EQ(empty.loadPlugin().javaScript().code, "");

  // A byte order mark is not part of the text; other non-ASCII text is kept as it is.
  PluginFolder marked("com.example.bom", "\xEF\xBB\xBF// caf\xC3\xA9\n");
  EXPECT_EQ(marked.loadPlugin().javaScript().code, "// caf\xC3\xA9\n");
}

TEST(Plugin, EqualContentGivesEqualPluginsWhereverItLies) {
  PluginFolder first("com.example.same", "1;");
  PluginFolder second("com.example.same", "1;");
  for (const auto* folder : {&first, &second}) {
    // Modification times are part of the checksum, so both folders get the same ones; otherwise
    // the plugins could differ although their bytes are equal.
    folder->setModificationTime("manifest.json", 1'600'000'000);
    folder->setModificationTime("main.js", 1'600'000'000);
  }
  const Plugin plugin = first.loadPlugin();
  EXPECT_EQ(first.loadPlugin(), plugin);
  EXPECT_EQ(second.loadPlugin(), plugin);

  // Touching a file changes the checksum alone.
  first.setModificationTime("main.js", 1'600'000'001);
  // One second more on main.js is enough for another checksum, and since equality covers the
  // checksum, the plugins differ too.
  const Plugin touched = first.loadPlugin();
  EXPECT_NE(touched, plugin);
  EXPECT_NE(touched.checksum(), plugin.checksum());
  EXPECT_EQ(touched.manifest(), plugin.manifest());
  EXPECT_EQ(touched.javaScript(), plugin.javaScript());
}

TEST(Plugin, LoadsSeveralFoldersAtOnce) {
  std::vector<std::unique_ptr<PluginFolder>> folders;
  std::vector<Plugin> expected;
  for (int i = 0; i < 4; ++i) {
    folders.push_back(std::make_unique<PluginFolder>("com.example.p" + std::to_string(i), "1;"));
    // The reference value is loaded on this thread before any other starts, so the parallel
    // results are compared with an undisturbed load.
    expected.push_back(folders.back()->loadPlugin());
  }
  // The vector gets its full size now and is not resized while threads run. Each thread writes
  // only the slot of its own index, so no lock is needed.
  std::vector<std::optional<Plugin>> loaded(folders.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // The index is captured by value because the loop counter moves on while the thread runs; the
    // vectors are captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        auto plugin = Plugin::load(folders[i]->folder());
        if (plugin) loaded[i] = std::move(*plugin);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // An empty optional is unequal to a plugin, so a folder that no round could load fails here.
  for (std::size_t i = 0; i < folders.size(); ++i) EXPECT_EQ(loaded[i], expected[i]);
}

// Title, version and script differ while the name is shared: the ids must match although the
// plugins as whole values do not.
TEST(Plugin, IdentityIsTheManifestNameAlone) {
  ManifestFields other;
  other.name = "com.example.shared";
  other.title = "Another title";
  other.version = "2.0.0";
  const Plugin a = testsupport::loadPlugin("com.example.shared", "a();");
  const Plugin b = testsupport::loadPlugin(other, "b();");
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE(a, b);
}

// Loading fails with the error of the first step that fails, passed on unchanged.
TEST(Plugin, FailsAtTheFirstFailingStep) {
  // Builds the expected error. A system failure has an errno value and no reason; a refused script
  // has the number 0 and a reason instead.
  const auto fileError = [](const TemporaryFolder& folder, std::string_view name, int number,
                            std::string reason = {}) {
    return PluginLoadError(folder.folder(), FileError{FileError::Operation::readFile,
                                                      folder.pathOf(name), number, reason});
  };

  PluginFolder withoutManifest;
  ::unlink(withoutManifest.pathOf("manifest.json").c_str());
  // A file that the fingerprint did not list is read again by load, and that read supplies the
  // ENOENT expected here.
  EXPECT_EQ(Plugin::load(withoutManifest.folder()),
            std::unexpected(fileError(withoutManifest, "manifest.json", ENOENT)));

  PluginFolder withoutScript;
  ::unlink(withoutScript.pathOf("main.js").c_str());
  EXPECT_EQ(Plugin::load(withoutScript.folder()),
            std::unexpected(fileError(withoutScript, "main.js", ENOENT)));

  // 0xE9 would begin a longer UTF-8 sequence, but a line break follows it. The six bytes of "//
  // caf" come before it, hence offset 6.
  PluginFolder badScript("com.example.latin1", "// caf\xE9\n");
  EXPECT_EQ(Plugin::load(badScript.folder()),
            std::unexpected(
                fileError(badScript, "main.js", 0, "not valid UTF-8 text: byte 0xE9 at offset 6")));

  // The manifest is decoded before the script is read.
  PluginFolder badManifestWithoutScript;
  // An array is well-formed JSON but no manifest. With main.js gone as well, the kind of error
  // shows which step ran first.
  badManifestWithoutScript.write("manifest.json", "[]");
  ::unlink(badManifestWithoutScript.pathOf("main.js").c_str());
  const auto manifestFirst = Plugin::load(badManifestWithoutScript.folder());
  // Has to be an ASSERT, because calling error() on a result that holds a value is undefined.
  ASSERT_FALSE(manifestFirst.has_value());
  EXPECT_TRUE(std::holds_alternative<ManifestError>(manifestFirst.error().cause()));

  // The checksum comes first: a symbolic link fails the folder even with a valid manifest.
  PluginFolder withLink;
  withLink.makeSymbolicLink("main.js", "link.js");
  EXPECT_EQ(
      Plugin::load(withLink.folder()),
      std::unexpected(PluginLoadError(
          withLink.folder(), ChecksumFailure(ChecksumError::AttemptedChecksumOnSymbolicLink{
                                 withLink.folder().url().appendingPathComponent("link.js")}))));
}

TEST(Plugin, DescribesTheFailureByTheFileInTheFolder) {
  struct Case {
    std::string_view label;
    std::function<void(PluginFolder&)> damage;
    std::string expectedStart;
  };
  // Each entry damages an otherwise valid folder in one way and gives the start of the expected
  // line. Entries that end in ": " leave the wording after it to the manifest decoder.
  const Case cases[] = {
      {"missing script", [](PluginFolder& f) { ::unlink(f.pathOf("main.js").c_str()); },
       "main.js: cannot read file: No such file or directory"},
      {"missing manifest", [](PluginFolder& f) { ::unlink(f.pathOf("manifest.json").c_str()); },
       "manifest.json: cannot read file: No such file or directory"},
      {"script not UTF-8", [](PluginFolder& f) { f.write("main.js", "\xFF"); },
       "main.js: cannot read file: not valid UTF-8 text: byte 0xFF at offset 0"},
      {"bad completion",
       [](PluginFolder& f) {
         f.write("manifest.json", validManifestJson("x", "X", R"({"notes": [], "text": []})",
                                                    R"({"onCompletion": "shwoFile"})"));
       },
       "manifest.json: output.onCompletion: "},
      {"manifest not UTF-8",
       [](PluginFolder& f) { f.write("manifest.json", "{\"name\": \"\xFF\"}"); },
       "manifest.json: "},
      {"link in hidden folder",
       [](PluginFolder& f) { f.makeSymbolicLink("../main.js", ".hidden/x"); },
       ".hidden: cannot read file: Is a directory"},
      {"link", [](PluginFolder& f) { f.makeSymbolicLink("/etc", "etc"); },
       "etc: is a symbolic link, which a plugin folder must not hold"},
      {"FIFO", [](PluginFolder& f) { f.makeFifo("pipe"); },
       "pipe: cannot read file: not a regular file (FIFO)"},
      {"script is a folder",
       [](PluginFolder& f) {
         ::unlink(f.pathOf("main.js").c_str());
         // The script file is unlinked first, as a folder cannot be made under a name that is
         // taken.
         f.makeFolder("main.js");
       },
       "main.js: cannot read file: Is a directory"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps the damage of one from reaching the next.
    PluginFolder folder;
    c.damage(folder);
    const auto plugin = Plugin::load(folder.folder());
    ASSERT_FALSE(plugin.has_value()) << c.label;
    EXPECT_TRUE(plugin.error().describe().starts_with(c.expectedStart))
        << c.label << ": " << plugin.error().describe();
  }

  TemporaryFolder parent;
  const Folder missing = Folder::atPath(parent.pathOf("missing/"));
  // The missing folder is not inside itself, so it is shown by its full path, and without the
  // slash it was given with.
  EXPECT_EQ(Plugin::load(missing).error().describe(),
            parent.pathOf("missing") + ": cannot list the folder");
}

}  // namespace
}  // namespace quillantra
