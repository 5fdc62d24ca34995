// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_view_model.h"

#include <gtest/gtest.h>

#include <cctype>

#include "quillantra/presentation/release_date_formatter.h"
#include "support/plugin_folder_fixture.h"

namespace quillantra {

// Readable failure messages.
void PrintTo(const PluginViewModel::Input& input, std::ostream* os) { *os << input.string(); }
// Both PrintTo overloads stand outside the unnamed namespace because GoogleTest finds them by
// argument-dependent lookup, which searches the namespace of the printed type.
void PrintTo(const PluginViewModel::Output& output, std::ostream* os) { *os << output.string(); }

namespace {

using Enablement = PluginViewModel::Enablement;
using Input = PluginViewModel::Input;
using Output = PluginViewModel::Output;
using Selection = Manifest::Input::Selection;

// Only the title and the enablement vary, the two parts that label() reads.
PluginViewModel viewModel(std::string title, Enablement enablement) {
  return PluginViewModel(PluginIdentifier("id"), std::move(title), {}, "", "1.0.0", "", false,
                         enablement, {}, {});
}

TEST(PluginViewModelInput, FromManifestListsAllBeforeSelectedAndNotesBeforeText) {
  struct Case {
    Manifest::Input::Selections notes;
    Manifest::Input::Selections text;
    std::vector<Input> expected;
  };
  // The second case names selected before all and still expects allNotes first, so the order must
  // come from fromManifest. In the last case both text kinds are declared and the whole note comes
  // before the selection.
  const Case cases[] = {
      {{}, {}, {}},
      {{Selection::selected, Selection::all},
       {Selection::all},
       {Input::allNotes, Input::selectedNotes, Input::currentNoteText}},
      {{}, {Selection::selected}, {Input::selectedText}},
      {{Selection::selected},
       {Selection::selected, Selection::all},
       {Input::selectedNotes, Input::currentNoteText, Input::selectedText}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Input::fromManifest(Manifest::Input(c.notes, c.text)), c.expected);
  }
}

TEST(PluginViewModelOutput, FromManifestListsTheFileEntryThenInsertText) {
  // Wrapped in the File variant, the type that the optional in each case holds.
  const auto change = Manifest::Output::File(Manifest::Output::Change{*Filename::from("Todo")});
  struct Case {
    std::optional<Manifest::Output::File> file;
    FileChangeCompletion completion;
    std::optional<Manifest::Output::Text> text;
    std::vector<Output> expected;
  };
  // The completion differs between cases without adding an output. The first case has a completion
  // but neither a file nor a text, and expects an empty list.
  const Case cases[] = {
      {std::nullopt, FileChangeCompletion::showFileInNewWindow, std::nullopt, {}},
      {change,
       FileChangeCompletion::notify,
       Manifest::Output::Text::insert,
       {Output::changingFile("Todo"), Output::insertText()}},
      {Manifest::Output::New{}, FileChangeCompletion::showFile, std::nullopt, {Output::newFile()}},
      {std::nullopt,
       FileChangeCompletion::showFile,
       Manifest::Output::Text::insert,
       {Output::insertText()}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Output::fromManifest(Manifest::Output(c.file, c.completion, c.text)), c.expected);
  }
}

// Equality first compares which alternative is held and then its content. NewFile and InsertText
// are both empty structs, so only the alternative tells them apart.
TEST(PluginViewModelOutput, EqualityComparesTheFileName) {
  EXPECT_EQ(Output::changingFile("a"), Output::changingFile("a"));
  EXPECT_NE(Output::changingFile("a"), Output::changingFile("b"));
  EXPECT_NE(Output::newFile(), Output::insertText());
}

// Relies on no translations being installed, so each lookup gives back its key. For a file change
// the placeholder is replaced and the curly quotes of the key stay around the name.
TEST(PluginViewModelTexts, KeysAreShownWithoutTranslations) {
  EXPECT_EQ(Input(Input::selectedNotes).string(), "Selected Notes");
  EXPECT_EQ(Input(Input::allNotes).string(), "All Notes");
  EXPECT_EQ(Input(Input::selectedText).string(), "Selected Text");
  EXPECT_EQ(Input(Input::currentNoteText).string(), "Content of Current Note");
  EXPECT_EQ(Output::newFile().string(), "Creating New File");
  EXPECT_EQ(Output::insertText().string(), "Inserting Text");
  EXPECT_EQ(Output::changingFile("Inbox").string(), "Modifying \u201CInbox\u201D");
}

TEST(PluginViewModelLabel, WarningMarkerOnlyWhenReenablingIsNeeded) {
  EXPECT_EQ(viewModel("Word Count", Enablement::enabled).label(), "Word Count");
  EXPECT_EQ(viewModel("Word Count", Enablement::disabled).label(), "Word Count");
  EXPECT_EQ(viewModel("Word Count", Enablement::needsReenabling).label(),
            "Word Count  \u26A0\uFE0F");
  // The separator and the marker's own space.
  EXPECT_EQ(viewModel("", Enablement::needsReenabling).label(), "  \u26A0\uFE0F");
  // An empty title on its own is joined with nothing, so no stray separator appears.
  EXPECT_EQ(viewModel("", Enablement::enabled).label(), "");
}

TEST(PluginViewModelEnablement, RawValues) {
  EXPECT_EQ(rawValue(Enablement::disabled), "disabled");
  EXPECT_EQ(rawValue(Enablement::enabled), "enabled");
  EXPECT_EQ(rawValue(Enablement::needsReenabling), "needsReenabling");
}

}  // namespace
}  // namespace quillantra

namespace quillantra {
namespace {

// GoogleTest creates a new fixture object for each test, so every test loads its own plugin.
class PluginViewModelFromPlugin : public ::testing::Test {
 protected:
  static Plugin plugin() {
    testsupport::ManifestFields fields;
    fields.name = "org.example.vm";
    fields.title = "Word Count";
    fields.description = "Counts words.";
    // Differs from appVersion on purpose of the check below: the view model must show appVersion,
    // and 9.9.9 must not turn up.
    fields.version = "9.9.9";
    fields.appVersion = "2.1";
    fields.releaseDate = "2024-05-20";
    fields.authorsJson = R"([{"name": "Ada"}, {"name": "Grace"}])";
    fields.inputJson = R"({"notes": ["selected"], "text": ["all"]})";
    fields.outputJson = R"({"changeFile": "Todo", "insertText": true})";
    return testsupport::loadPlugin(fields);
  }
  const Plugin plugin_ = plugin();
};

TEST_F(PluginViewModelFromPlugin, TakesItsFieldsFromTheManifest) {
  // The type and the enablement are arguments here; the manifest has no say in them.
  const auto vm = PluginViewModel::from(plugin_, PluginType::builtIn, Enablement::enabled);
  EXPECT_EQ(vm.id(), PluginIdentifier("org.example.vm"));
  EXPECT_EQ(vm.title(), "Word Count");
  EXPECT_EQ(vm.authors(), (std::vector<std::string>{"Ada", "Grace"}));
  EXPECT_EQ(vm.description(), "Counts words.");
  // The two-part "2.1" of the manifest is shown with a zero as its third part.
  EXPECT_EQ(vm.version(), "2.1.0") << "the host version the plugin is written for";
  // Compared with the formatter's own result, since the text depends on the locale and time zone
  // of the machine that runs the test.
  EXPECT_EQ(vm.releaseDate(), formatReleaseDate(plugin_.manifest().releaseDate()));
  EXPECT_FALSE(vm.isDeletable());
  EXPECT_EQ(vm.enablement(), Enablement::enabled);
  EXPECT_EQ(vm.inputs(), (std::vector<Input>{Input::selectedNotes, Input::currentNoteText}));
  EXPECT_EQ(vm.outputs(),
            (std::vector<Output>{Output::changingFile("Todo"), Output::insertText()}));
  // The same plugin with another type: the type alone decides whether it can be deleted.
  EXPECT_TRUE(
      PluginViewModel::from(plugin_, PluginType::userInstalled, Enablement::enabled).isDeletable());
}

TEST_F(PluginViewModelFromPlugin, EnablementComparesRecordedChecksumTextExactly) {
  // Serves as a different text only while the checksum contains a lowercase letter; one made of
  // digits alone would stay equal and give enabled.
  std::string upper = plugin_.checksum().value();
  // std::toupper is undefined for negative values other than EOF, and a plain char may be
  // negative, hence the cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    PluginState::State state;
    Enablement expected;
  };
  // An empty recorded checksum still counts as installed, so it leads to needsReenabling and not
  // to disabled.
  const Case cases[] = {
      {PluginState::Available{}, Enablement::disabled},
      {PluginState::Installed{plugin_.checksum()}, Enablement::enabled},
      {PluginState::Installed{Checksum(upper)}, Enablement::needsReenabling},
      {PluginState::Installed{Checksum("")}, Enablement::needsReenabling},
  };
  for (const auto& c : cases) {
    const PluginState state(plugin_, PluginType::userInstalled, c.state);
    const auto vm = PluginViewModel::from(state);
    EXPECT_EQ(vm.enablement(), c.expected);
    // Compares all the fields, so building from a state must give the same value as passing the
    // plugin, type and expected enablement directly.
    EXPECT_EQ(vm, PluginViewModel::from(plugin_, PluginType::userInstalled, c.expected));
  }
}

}  // namespace
}  // namespace quillantra
