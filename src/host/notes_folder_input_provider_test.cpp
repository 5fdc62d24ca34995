#include "host/notes_folder_input_provider.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temporary_folder.h"

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;
using testsupport::TemporaryFolder;

TEST(NotesFolderInputProvider, ReadsRegularNoteFilesDirectlyInTheFolder) {
  TemporaryFolder folder;
  folder.write("b.md", "beta");
  folder.write("a.txt", std::string("al\0pha", 6));
  folder.write("c.json", "{}");
  folder.write("sub/d.md", "nested");
  folder.makeFolder("e.md");
  folder.makeSymbolicLink(folder.pathOf("b.md"), "link.md");
  auto provider = NotesFolderInputProvider::load({folder.path(), {"b.md", "a.txt"}, "b.md", "sel"});
  ASSERT_TRUE(provider) << provider.error().describe();
  const std::vector<Note> all{Note{folder.pathOf("a.txt"), "a.txt", std::string("al\0pha", 6)},
                              Note{folder.pathOf("b.md"), "b.md", "beta"}};
  EXPECT_EQ(provider->notes(Selection::all), all);
  EXPECT_EQ(provider->notes(Selection::selected), (std::vector<Note>{all[1], all[0]}))
      << "in the order selected";
  EXPECT_EQ(provider->text(Selection::all), "beta");
  EXPECT_EQ(provider->text(Selection::selected), "sel");
}

TEST(NotesFolderInputProvider, AbsentOptionsGiveNoNotesAndNoText) {
  auto provider = NotesFolderInputProvider::load({});
  ASSERT_TRUE(provider);
  EXPECT_TRUE(provider->notes(Selection::all).empty());
  EXPECT_TRUE(provider->notes(Selection::selected).empty());
  EXPECT_EQ(provider->text(Selection::all), std::nullopt);
  EXPECT_EQ(provider->text(Selection::selected), std::nullopt);
}

TEST(NotesFolderInputProvider, UnknownNamesAndMissingFoldersAreErrors) {
  TemporaryFolder folder;
  folder.write("a.md", "alpha");
  EXPECT_EQ(
      NotesFolderInputProvider::load({folder.path(), {"missing.md"}, {}, {}}).error().describe(),
      "no note named \"missing.md\" in " + folder.path());
  EXPECT_EQ(NotesFolderInputProvider::load({folder.path(), {}, "a", {}}).error().describe(),
            "no note named \"a\" in " + folder.path());
  EXPECT_EQ(NotesFolderInputProvider::load({folder.pathOf("a.md"), {}, {}, {}}).error().describe(),
            "the notes folder " + folder.pathOf("a.md") + " is not a folder");
  EXPECT_FALSE(NotesFolderInputProvider::load({{}, {"a.md"}, {}, {}}));
}

}  // namespace
}  // namespace quillantra
