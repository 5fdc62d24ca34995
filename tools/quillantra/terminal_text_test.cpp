// SPDX-License-Identifier: MIT
#include "terminal_text.h"

#include <gtest/gtest.h>

#include "run_command.h"

namespace quillantra::tool {
namespace {

TEST(TerminalText, EscapesWhatATerminalWouldObey) {
  struct Case {
    std::string text;
    std::string line;
    std::string body;
  };
  const Case cases[] = {
      {"plain, accented \xC3\xA9, emoji \xF0\x9F\x98\x80", "plain, accented \xC3\xA9, emoji "
                                                           "\xF0\x9F\x98\x80",
       "plain, accented \xC3\xA9, emoji \xF0\x9F\x98\x80"},
      {"a\nb\tc", "a\\nb\\tc", "a\nb\tc"},
      {"crlf\r\n", "crlf\\r\\n", "crlf\\r\n"},
      // Set the window title, clear the screen, ring the bell, DEL.
      {"\x1B]0;owned\x07\x1B[2J\x7F", "\\x1B]0;owned\\x07\\x1B[2J\\x7F",
       "\\x1B]0;owned\\x07\\x1B[2J\\x7F"},
      // C1 controls: CSI as one character.
      {"x\xC2\x9B" "2J", "x\\u009B2J", "x\\u009B2J"},
      // Bidirectional controls: the override that makes "gnp.exe" read as "exe.png".
      {"\xE2\x80\xAEgnp.exe", "\\u202Egnp.exe", "\\u202Egnp.exe"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C\xE2\x81\xA6\xE2\x81\xA9",
       "\\u200E\\u200F\\u061C\\u2066\\u2069", "\\u200E\\u200F\\u061C\\u2066\\u2069"},
      // Line and paragraph separators break a line, not a body.
      {"a\xE2\x80\xA8" "b", "a\\u2028b", "a\xE2\x80\xA8" "b"},
      // Joiners and variation selectors that emoji need stay; so does invalid UTF-8.
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\xE2\x9D\xA4\xEF\xB8\x8F \xFF\xE2\x80",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\xE2\x9D\xA4\xEF\xB8\x8F \xFF\xE2\x80",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\xE2\x9D\xA4\xEF\xB8\x8F \xFF\xE2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(terminalLine(c.text), c.line);
    EXPECT_EQ(terminalBody(c.text), c.body);
  }
}

TEST(TerminalText, EffectBodiesAreEscapedInTextAndExactInJson) {
  const std::string hostile = "# Title\n\x1B]0;owned\x07\xE2\x80\xAE\n";
  const Effects effects{{TextEffect{TextMutation::insert(hostile)}},
                        {FileEffect{FileMutation::create(hostile), FileChangeCompletion::notify}}};
  EXPECT_EQ(effectsAsText(effects),
            "== insert text\n# Title\n\\x1B]0;owned\\x07\\u202E\n"
            "== create new file, then notify\n# Title\n\\x1B]0;owned\\x07\\u202E\n");
  const auto json = effectsAsJson(effects);
  EXPECT_EQ(json["textEffects"][0]["insert"], hostile);
  EXPECT_EQ(json["fileEffects"][0]["create"]["content"], hostile);
}

}  // namespace
}  // namespace quillantra::tool
