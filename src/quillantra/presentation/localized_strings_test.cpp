// SPDX-License-Identifier: MIT
#include "quillantra/presentation/localized_strings.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "quillantra/presentation/gettext_localized_strings.h"
#include "quillantra/presentation/plugin_view_model.h"
#include "quillantra/presentation/table_localized_strings.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

// Every test leaves the process without a table, as it found it.
class LocalizedStringsTest : public ::testing::Test {
 protected:
  // A table left installed would outlive its test and change the English texts that later tests
  // expect.
  void TearDown() override { installLocalizedStrings(nullptr); }

  static void installTable(std::map<std::string, std::string, std::less<>> table) {
    installLocalizedStrings(std::make_shared<TableLocalizedStrings>(std::move(table)));
  }
};

TEST_F(LocalizedStringsTest, KeyIsTheTextWithoutTableOrEntry) {
  EXPECT_EQ(localizedString("All Notes", "comment"), "All Notes");
  installTable({{"All Notes", "Alle Notizen"}});
  EXPECT_EQ(localizedString("All Notes", "comment"), "Alle Notizen");
  EXPECT_EQ(localizedString("Selected Notes", "comment"), "Selected Notes");
  installLocalizedStrings(nullptr);
  EXPECT_EQ(localizedString("All Notes", "comment"), "All Notes");
}

TEST_F(LocalizedStringsTest, TableReceivesKeyAndComment) {
  struct Recorder final : LocalizedStrings {
    // Mutable because lookUp is const in the interface, yet has to record its calls.
    mutable std::vector<std::pair<std::string, std::string>> calls;
    std::optional<std::string> lookUp(std::string_view key,
                                      std::string_view comment) const override {
      // Copies both views into strings, as the viewed characters need not outlive the call.
      calls.emplace_back(key, comment);
      // With no value the caller falls back to the key, so the English text still comes out while
      // the call is recorded.
      return std::nullopt;
    }
  };
  const auto recorder = std::make_shared<Recorder>();
  installLocalizedStrings(recorder);
  EXPECT_EQ(PluginViewModel::Input(PluginViewModel::Input::allNotes).string(), "All Notes");
  // An assertion that stops the test, because the lines below index the first call.
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].first, "All Notes");
  EXPECT_EQ(recorder->calls[0].second, "Input label for access to all notes");
}

TEST(FormatWithObject, PutsTheArgumentAtObjectPlaceholdersOnly) {
  struct Case {
    std::string_view format;
    std::string_view expected;
  };
  const Case cases[] = {
      {"Modifying \u201C%@\u201D", "Modifying \u201CTodo\u201D"},
      {"\u201C%1$@\u201D \u00E4ndern", "\u201CTodo\u201D \u00E4ndern"},
      {"%@ and %@", "Todo and Todo"},
      {"100%% of %@", "100% of Todo"},
      {"no placeholder", "no placeholder"},
      // Anything printf would read as a conversion is plain text here.
      {"%s%n%d%x %2$@ %@", "%s%n%d%x %2$@ Todo"},
      {"trailing %", "trailing %"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatWithObject(c.format, "Todo"), c.expected) << c.format;
  }
  // The argument is not itself read as a format.
  EXPECT_EQ(formatWithObject("[%@]", "%@%%"), "[%@%%]");
}

TEST_F(LocalizedStringsTest, ChangingFileUsesTheTranslationAsASafeFormat) {
  // Built before the table is installed, yet string() returns the translation afterwards: the
  // lookup happens on each call, not at construction.
  const auto output = PluginViewModel::Output::changingFile("Inbox");
  EXPECT_EQ(output.string(), "Modifying \u201CInbox\u201D");
  installTable({{"Modifying \u201C%@\u201D", "%n%s \u00BB%1$@\u00AB"}});
  EXPECT_EQ(output.string(), "%n%s \u00BBInbox\u00AB");
}

TEST_F(LocalizedStringsTest, LookupsStayWholeWhileTablesAreInstalled) {
  std::atomic<bool> stop = false;
  std::atomic<int> bad = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        const std::string text = localizedString("All Notes", "");
        // Either text is right at any moment, depending on whether a table is installed just then;
        // anything else counts as bad.
        if (text != "All Notes" && text != "Alle Notizen") ++bad;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    // Even rounds install a fresh table and odd ones remove it, so tables are dropped while
    // readers may still be using them. The last round, 1999, is odd and leaves none.
    if (i % 2 == 0) {
      installTable({{"All Notes", "Alle Notizen"}});
    } else {
      installLocalizedStrings(nullptr);
    }
  }
  // The readers loop until this is set, so joining them first would never return.
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(bad, 0);
}

// A catalogue compiled with msgfmt at test time, found through LANGUAGE.
class GettextLocalizedStringsTest : public LocalizedStringsTest {
 protected:
  void SetUp() override {
    if (std::system("msgfmt --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no msgfmt";
    // The entry with the empty msgid is the catalogue's header, whose charset declares the texts
    // as UTF-8.
    folder_.write("de.po",
                  "msgid \"\"\n"
                  "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                  "#. Input label for access to all notes\n"
                  "msgid \"All Notes\"\nmsgstr \"Alle Notizen\"\n\n"
                  "msgid \"Modifying \u201C%@\u201D\"\nmsgstr \"\u201E%@\u201C \u00E4ndern\"\n");
    folder_.makeFolder("locale/de/LC_MESSAGES");
    // The file's base name has to equal the domain "qtest" that the test passes, since gettext
    // builds the path from it. The quotes keep a path with spaces together in the shell.
    const std::string command = "msgfmt -o '" + folder_.pathOf("locale/de/LC_MESSAGES/qtest.mo") +
                                "' '" + folder_.pathOf("de.po") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // gettext ignores LANGUAGE in the plain C locale.
    previousLocale_ = ::setlocale(LC_MESSAGES, nullptr);
    // The old locale's name was copied into a string beforehand, because a later setlocale call
    // may overwrite the buffer it returned.
    if (::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    ::setenv("LANGUAGE", "de", 1);
  }
  void TearDown() override {
    ::unsetenv("LANGUAGE");
    // Empty when SetUp stopped before reading the locale; googletest runs TearDown even then, and
    // there is nothing to restore.
    if (!previousLocale_.empty()) ::setlocale(LC_MESSAGES, previousLocale_.c_str());
    // This override hides the base's TearDown, which has to be called by hand to remove the
    // installed table.
    LocalizedStringsTest::TearDown();
  }

  testsupport::TemporaryFolder folder_;
  std::string previousLocale_;
};

TEST_F(GettextLocalizedStringsTest, FindsCompiledTranslationsAndFallsBackToTheKey) {
  const GettextLocalizedStrings strings("qtest", folder_.pathOf("locale"));
  EXPECT_EQ(strings.lookUp("All Notes", ""), "Alle Notizen");
  EXPECT_EQ(strings.lookUp("Selected Notes", ""), std::nullopt);
  EXPECT_EQ(strings.lookUp("", ""), std::nullopt) << "the empty key must not give the header";
  // The view spans 11 characters: nine for "All Notes", the NUL and the "x". Read as a C string it
  // would end at the NUL and find the "All Notes" entry, so getting no value shows that the key is
  // refused first.
  EXPECT_EQ(strings.lookUp(std::string_view("All Notes\0x", 11), ""), std::nullopt);

  // From here on the catalogue is reached through the installed table, as the view model's texts
  // are, including the fallback for "Selected Text", which has no entry.
  installLocalizedStrings(
      std::make_shared<GettextLocalizedStrings>("qtest", folder_.pathOf("locale")));
  EXPECT_EQ(PluginViewModel::Input(PluginViewModel::Input::allNotes).string(), "Alle Notizen");
  EXPECT_EQ(PluginViewModel::Input(PluginViewModel::Input::selectedText).string(), "Selected Text");
  EXPECT_EQ(PluginViewModel::Output::changingFile("Todo").string(), "\u201ETodo\u201C \u00E4ndern");
}

}  // namespace
}  // namespace quillantra
