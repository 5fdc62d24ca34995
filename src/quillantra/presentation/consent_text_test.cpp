// SPDX-License-Identifier: MIT
#include "quillantra/presentation/consent_text.h"

#include <gtest/gtest.h>

#include "quillantra/presentation/localized_strings.h"
#include "quillantra/presentation/table_localized_strings.h"

namespace quillantra {
namespace {

using Enablement = PluginViewModel::Enablement;
using Input = PluginViewModel::Input;
using Output = PluginViewModel::Output;

PluginViewModel plugin(Enablement enablement, std::vector<Input> inputs,
                       std::vector<Output> outputs) {
  return PluginViewModel(PluginIdentifier("com.example.todo"), "Todo", {}, "", "1.0.0", "", true,
                         enablement, std::move(inputs), std::move(outputs));
}

TEST(ConsentTextTest, ListsEachDeclarationUnderItsHeading) {
  struct Case {
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    std::vector<std::string> lines;
  };
  // Each row gives the whole expected output, so a lost heading, a changed order or a missing
  // "Nothing" fails as well as a wrong label.
  const std::vector<Case> cases = {
      {{}, {}, {"Reads:", "  Nothing", "May Change:", "  Nothing"}},
      {{Input::allNotes, Input::selectedNotes, Input::currentNoteText, Input::selectedText},
       {},
       {"Reads:", "  All Notes", "  Selected Notes", "  Content of Current Note", "  Selected Text",
        "May Change:", "  Nothing"}},
      {{},
       {Output::changingFile("Todo"), Output::insertText()},
       {"Reads:", "  Nothing", "May Change:", "  Modifying \u201CTodo\u201D", "  Inserting Text"}},
      {{Input::selectedText},
       {Output::newFile()},
       {"Reads:", "  Selected Text", "May Change:", "  Creating New File"}},
  };
  for (const auto& c : cases) {
    const ConsentText text = consentText(plugin(Enablement::disabled, c.inputs, c.outputs), {});
    EXPECT_EQ(text.lines(), c.lines);
    EXPECT_EQ(text.question, "Enable \u201CTodo\u201D?");
    EXPECT_EQ(text.confirmTitle, "Enable");
  }
}

TEST(ConsentTextTest, ARenableSaysWhatChanged) {
  // One change of each kind, in the order in which the lines are expected further down.
  const std::vector<FileChange> changes = {{"main.js", FileChange::Kind::contentChanged},
                                           {"manifest.json", FileChange::Kind::onlyTouched},
                                           {"new.txt", FileChange::Kind::added},
                                           {"old.txt", FileChange::Kind::removed}};
  const ConsentText text =
      consentText(plugin(Enablement::needsReenabling, {Input::allNotes}, {}), changes);
  EXPECT_EQ(text.question, "Re-enable \u201CTodo\u201D?");
  EXPECT_EQ(text.confirmTitle, "Re-Enable");
  EXPECT_EQ(text.lines(),
            (std::vector<std::string>{"Reads:", "  All Notes", "May Change:", "  Nothing",
                                      "Changed files:", "  main.js: content changed",
                                      "  manifest.json: only touched", "  new.txt: added",
                                      "  old.txt: removed"}));
  // Without side data there is nothing to list; a first enable lists no changes at all.
  EXPECT_EQ(consentText(plugin(Enablement::needsReenabling, {}, {}), {}).sections.size(), 2u);
  // The changes are passed in here too, but the plugin is merely disabled, so the count stays at
  // two: "Reads" and "May Change".
  EXPECT_EQ(consentText(plugin(Enablement::disabled, {}, {}), changes).sections.size(), 2u);
}

TEST(ConsentTextTest, TextsComeFromTheHostsTable) {
  // The question's key is the whole format including its placeholder, which lets a translation
  // move the title: here it comes first instead of last.
  installLocalizedStrings(
      std::make_shared<TableLocalizedStrings>(std::map<std::string, std::string, std::less<>>{
          {"Reads", "Liest"},
          {"May Change", "Darf ändern"},
          {"Nothing", "Nichts"},
          {"Re-enable “%@”?", "„%@“ erneut aktivieren?"},
          {"Changed files", "Geänderte Dateien"},
          {"only touched", "nur berührt"},
          {"All Notes", "Alle Notizen"}}));
  const ConsentText text = consentText(plugin(Enablement::needsReenabling, {Input::allNotes}, {}),
                                       {{"main.js", FileChange::Kind::onlyTouched}});
  // The table is process-wide, so it goes before a check can fail. The strings in text were looked
  // up while it was installed, and lines() must not look them up again for the German lines below
  // to match.
  installLocalizedStrings(nullptr);
  EXPECT_EQ(text.question, "„Todo“ erneut aktivieren?");
  EXPECT_EQ(text.lines(),
            (std::vector<std::string>{"Liest:", "  Alle Notizen", "Darf ändern:", "  Nichts",
                                      "Geänderte Dateien:", "  main.js: nur berührt"}));
}

}  // namespace
}  // namespace quillantra
