// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_detail.h"

#include <gtest/gtest.h>

#include "quillantra/presentation/table_localized_strings.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;
using Input = PluginViewModel::Input;
using Output = PluginViewModel::Output;

// Checks how PluginDetail turns a PluginViewModel into the texts and control states of a detail
// view. The model() helper fixes title, description, version and date, so each test varies only
// enablement, deletability, authors, inputs and outputs. Two table-driven tests compare the result
// of PluginDetail::of field by field. The others cover a title that differs from the label, the
// loaded() state that has no plugin, and texts looked up in the installed localised strings.
PluginViewModel model(Enablement enablement, bool isDeletable,
                      std::vector<std::string> authors = {"Ada", "Grace"},
                      std::vector<Input> inputs = {}, std::vector<Output> outputs = {}) {
  return PluginViewModel(PluginIdentifier("org.example.p"), "Title", std::move(authors),
                         "Does things", "1.2.3", "Mar 4, 2021", isDeletable, enablement,
                         std::move(inputs), std::move(outputs));
}

// The two flags are opposites in each constant, so comparing a whole ButtonState checks both at
// once.
constexpr ButtonState shown{true, false};
constexpr ButtonState hidden{false, true};

TEST(PluginDetail, ControlStatesFollowTheEnablementAndDeletability) {
  struct Case {
    Enablement enablement;
    bool isDeletable;
    bool informationEnabled;
    bool warningShown;
    ButtonState enable;
    std::string enableTitle;
    ButtonState disable;
    ButtonState uninstall;
  };
  // Each of the three enablements appears with both values of isDeletable. The pairs show that
  // deletability changes only the uninstall button, and that needsReenabling alone offers enable
  // and disable together. The enable title is expected to be "Enable" even in the rows where that
  // button is hidden.
  const Case cases[] = {
      {Enablement::disabled, true, false, false, shown, "Enable", hidden, shown},
      {Enablement::disabled, false, false, false, shown, "Enable", hidden, hidden},
      {Enablement::enabled, true, true, false, hidden, "Enable", shown, shown},
      {Enablement::enabled, false, true, false, hidden, "Enable", shown, hidden},
      {Enablement::needsReenabling, true, false, true, shown, "Re-Enable", shown, shown},
      {Enablement::needsReenabling, false, false, true, shown, "Re-Enable", shown, hidden},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all six cases share the assertions below.
    SCOPED_TRACE(std::string(rawValue(c.enablement)) + (c.isDeletable ? " deletable" : ""));
    const auto detail = PluginDetail::of(model(c.enablement, c.isDeletable));
    EXPECT_EQ(detail.informationEnabled, c.informationEnabled);
    // Token fields stay enabled even in the rows where informationEnabled is false, so the two
    // flags cannot be merged into one.
    EXPECT_TRUE(detail.tokenFieldsEnabled);
    EXPECT_EQ(detail.warningShown, c.warningShown);
    EXPECT_EQ(detail.enableButton, c.enable);
    EXPECT_EQ(detail.enableButtonTitle, c.enableTitle);
    EXPECT_EQ(detail.disableButton, c.disable);
    EXPECT_EQ(detail.uninstallButton, c.uninstall);
    EXPECT_EQ(detail.installButton, hidden);
    EXPECT_EQ(detail.pluginIdentifier, PluginIdentifier("org.example.p"));
  }
}

TEST(PluginDetail, Texts) {
  struct Case {
    std::vector<std::string> authors;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::string expectedAuthors;
    std::string expectedInputs;
    std::string expectedOutputs;
  };
  // Authors are joined with a comma and a space, inputs and outputs with a bare comma. With no
  // authors the prefix keeps its trailing space, giving "by ", while empty inputs and outputs give
  // empty strings.
  const Case cases[] = {
      {{}, {}, {}, "by ", "", ""},
      {{"Ada"}, {Input::allNotes}, {Output::insertText()}, "by Ada", "All Notes", "Inserting Text"},
      {{"Ada", "Grace"},
       {Input::allNotes, Input::selectedText},
       {Output::changingFile("To do, later.md"), Output::insertText()},
       "by Ada, Grace",
       "All Notes,Selected Text",
       "Modifying \u201CTo do, later.md\u201D,Inserting Text"},
  };
  for (const auto& c : cases) {
    const auto detail =
        PluginDetail::of(model(Enablement::enabled, true, c.authors, c.inputs, c.outputs));
    EXPECT_EQ(detail.authors, c.expectedAuthors);
    EXPECT_EQ(detail.inputs, c.expectedInputs);
    EXPECT_EQ(detail.outputs, c.expectedOutputs);
    // The file name in the last case holds a comma itself, so splitting the joined text at commas
    // would give three pieces. The tokens must still number two, one for each output.
    EXPECT_EQ(detail.outputTokens.size(), c.outputs.size());
    EXPECT_EQ(detail.title, "Title");
    EXPECT_EQ(detail.description, "Does things");
    // The prefix "v" here and the parentheses around the date below are added by PluginDetail; the
    // view model holds the bare "1.2.3" and "Mar 4, 2021".
    EXPECT_EQ(detail.version, "v1.2.3");
    EXPECT_EQ(detail.releaseDate, "(Mar 4, 2021)");
  }
}

TEST(PluginDetail, TitleIsThePlainTitleEvenWhenTheLabelCarriesTheWarningMarker) {
  const auto m = model(Enablement::needsReenabling, false);
  // Guards the premise of the test: if label and title were equal, the next check could not tell
  // which of them the detail uses.
  EXPECT_NE(m.label(), m.title());
  EXPECT_EQ(PluginDetail::of(m).title, "Title");
}

TEST(PluginDetail, LoadedStateGreysOutEverythingAndHidesEveryButton) {
  const auto detail = PluginDetail::loaded();
  EXPECT_FALSE(detail.pluginIdentifier);
  EXPECT_FALSE(detail.informationEnabled);
  EXPECT_TRUE(detail.tokenFieldsEnabled);
  EXPECT_FALSE(detail.warningShown);
  for (const auto& button :
       {detail.installButton, detail.uninstallButton, detail.enableButton, detail.disableButton}) {
    EXPECT_EQ(button, hidden);
  }
  EXPECT_EQ(detail.title, "");
  // The warning text is filled in even though warningShown is false.
  EXPECT_EQ(detail.warning, PluginWarningText::localized());
}

TEST(PluginDetail, TextsComeFromTheInstalledStrings) {
  installLocalizedStrings(std::make_shared<TableLocalizedStrings>(
      std::map<std::string, std::string, std::less<>>{{"by", "von"},
                                                      {"Re-Enable", "Erneut aktivieren"},
                                                      {"Plugin Integrity Warning: ", "Warnung: "},
                                                      {"All Notes", "Alle Notizen"}}));
  const auto detail = PluginDetail::of(
      model(Enablement::needsReenabling, false, {"Ada"}, {Input::allNotes, Input::selectedText}));
  // Installing null before the assertions means the expectations below hold only if the detail
  // took its texts while of() ran.
  installLocalizedStrings(nullptr);
  EXPECT_EQ(detail.authors, "von Ada");
  EXPECT_EQ(detail.enableButtonTitle, "Erneut aktivieren");
  EXPECT_EQ(detail.warning.title, "Warnung: ");
  // The table has no entry for the warning body or for "Selected Text", so both appear in English
  // next to the translated texts.
  EXPECT_TRUE(detail.warning.body.starts_with("The plugin appears to have changed on disk."));
  EXPECT_EQ(detail.inputs, "Alle Notizen,Selected Text");
}

}  // namespace
}  // namespace quillantra
