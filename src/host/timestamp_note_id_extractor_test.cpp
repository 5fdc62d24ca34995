// SPDX-License-Identifier: MIT
#include "quillantra/host/timestamp_note_id_extractor.h"

#include <gtest/gtest.h>

namespace quillantra {
namespace {

// Runs one table of texts through the static find and compares each result with the expected
// identifier or with no value, so a new case is one more row.
TEST(TimestampNoteIDExtractor, FindsTheFirstRunOfTwelveOrFourteenDigits) {
  struct Case {
    const char* text;
    std::optional<std::string> id;
  };
  // The rows of 11, 13 and 15 digits show that a run of another length is not cut down to 12 or
  // 14. After a rejected run of 13 the search goes on to the run of 14.
  const Case cases[] = {
      {"202103041230 Shopping list.md", "202103041230"},
      {"20210401091500 Reading notes.md", "20210401091500"},
      {"notes 202012241800", "202012241800"},
      {"a202012241800b", "202012241800"},
      {"Inbox.txt", std::nullopt},
      {"", std::nullopt},
      {"2021030412301 thirteen digits", std::nullopt},
      {"20210304123 eleven", std::nullopt},
      {"202103041230000 fifteen", std::nullopt},
      {"123 then 202103041230 then 20210401091500", "202103041230"},
      {"2021030412301 then 20210401091500", "20210401091500"},
      {"\xEF\xBC\x92\xEF\xBC\x90 fullwidth digits are not ASCII digits", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimestampNoteIDExtractor::find(c.text), c.id) << c.text;
  }
}

}  // namespace
}  // namespace quillantra
