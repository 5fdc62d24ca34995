// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/one_byte_string_maker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillantra/text/internal/utf16.h"

namespace quillantra {
namespace {

std::unique_ptr<char[]> textOf(const std::string& text) {
  auto storage = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(storage.get(), text.c_str(), text.size() + 1);
  return storage;
}

// Every text comes back as its own string, in order, whoever made it: with no helper, one, or
// several racing the caller, and when the caller takes each text at once or only after many
// more are queued.
TEST(OneByteStringMaker, EveryTextComesBackWholeInOrder) {
  for (const std::size_t helpers : {0u, 1u, 3u}) {
    for (const std::size_t ahead : {1u, 4u, 64u}) {
      OneByteStringMaker maker(helpers);
      std::vector<std::string> texts;
      std::vector<OneByteStringMaker::Ticket> tickets;
      std::size_t taken = 0;
      const auto takeOne = [&] {
        std::unique_ptr<char[]> storage;
        const JSString string = maker.take(tickets[taken], storage);
        EXPECT_EQ(string.utf8(), texts[taken]) << helpers << " helpers, text " << taken;
        EXPECT_TRUE(storage) << "the text's storage comes back";
        ++taken;
      };
      for (std::size_t i = 0; i < 120; ++i) {
        texts.push_back(std::string(1 + (i * 7919) % 6000, static_cast<char>('a' + i % 26)));
        tickets.push_back(maker.add(textOf(texts.back())));
        if (tickets.size() - taken >= ahead) takeOne();
      }
      while (taken < tickets.size()) takeOne();
    }
  }
}

// Joined UTF-8 texts come back as one UTF-16 string with each text's start, in order among the
// one-byte texts, whoever converted them: accented, non-Latin and ill-formed bytes (U+FFFD),
// empty texts, and a text longer than any before it.
TEST(OneByteStringMaker, JoinedTextsComeBackConvertedWithTheirStarts) {
  const std::vector<std::string> pieces = {
      "Caf\xC3\xA9", "", "\xD0\x9F\xD1\x80\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
      "ab\x80\xE2\x82", std::string(70000, 'z') + "\xC3\xBC"};
  for (const std::size_t helpers : {0u, 1u, 3u}) {
    OneByteStringMaker maker(helpers);
    std::vector<std::vector<std::string_view>> joined;
    std::vector<OneByteStringMaker::Ticket> tickets;
    for (std::size_t i = 0; i < 60; ++i) {
      if (i % 3 == 0) {
        tickets.push_back(maker.add(textOf("ascii " + std::to_string(i))));
        joined.emplace_back();
      } else {
        // A different selection and order of the pieces for each job.
        std::vector<std::string_view> texts;
        for (std::size_t k = 0; k < 1 + i % 7; ++k)
          texts.push_back(pieces[(i + k) % pieces.size()]);
        joined.push_back(texts);
        tickets.push_back(maker.addJoined(texts));
      }
    }
    for (std::size_t i = 0; i < tickets.size(); ++i) {
      if (joined[i].empty()) {
        std::unique_ptr<char[]> storage;
        EXPECT_EQ(maker.take(tickets[i], storage).utf8(), "ascii " + std::to_string(i));
        continue;
      }
      std::vector<double> offsets;
      const JSString string = maker.takeJoined(tickets[i], offsets);
      std::u16string expected;
      std::vector<double> starts;
      for (const auto text : joined[i]) {
        starts.push_back(static_cast<double>(expected.size()));
        expected += utf8ToUtf16(text);
      }
      starts.push_back(static_cast<double>(expected.size()));
      const std::u16string units(
          reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string.get())),
          JSStringGetLength(string.get()));
      EXPECT_EQ(units, expected) << helpers << " helpers, job " << i;
      EXPECT_EQ(offsets, starts) << helpers << " helpers, job " << i;
    }
  }
}

// A maker that ends with texts still queued or being made ends cleanly.
TEST(OneByteStringMaker, EndsWithWorkLeft) {
  const std::string wide(100000, '\xC3');
  OneByteStringMaker maker(2);
  for (int i = 0; i < 50; ++i) {
    (void)maker.add(textOf(std::string(100000, 'x')));
    (void)maker.addJoined({wide, wide});
  }
}

}  // namespace
}  // namespace quillantra
