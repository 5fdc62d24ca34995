// SPDX-License-Identifier: MIT
#include "quillantra/script/internal/one_byte_string_maker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// A maker that ends with texts still queued or being made ends cleanly.
TEST(OneByteStringMaker, EndsWithWorkLeft) {
  OneByteStringMaker maker(2);
  for (int i = 0; i < 50; ++i) (void)maker.add(textOf(std::string(100000, 'x')));
}

}  // namespace
}  // namespace quillantra
