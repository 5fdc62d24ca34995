// SPDX-License-Identifier: MIT
#include "quillantra/checksum/internal/sha256.h"

#include <gtest/gtest.h>

namespace quillantra {
namespace {

TEST(Sha256, WritesTheDigestAsLowercaseHex) {
  struct Case {
    std::string_view input;
    std::string_view digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256(c.input), c.digest) << c.input;
    EXPECT_EQ(sha256(bytesOf(c.input)), c.digest) << c.input;
  }
  // An embedded NUL is digested like any other byte, in text as in data.
  const std::string_view withNul("a\0b", 3);
  EXPECT_EQ(sha256(withNul), sha256(bytesOf(withNul)));
  EXPECT_NE(sha256(withNul), sha256("a"));
}

TEST(Sha256, RefusesTextWithoutUtf8Form) {
  for (std::string_view text : {"\xFF", "a\xC3", "\xED\xA0\x80" /* a surrogate */}) {
    EXPECT_EQ(sha256(text), std::unexpected(ChecksumError(
                                ChecksumError::CannotGetUTF8DataFromString{std::string(text)})));
    // The same bytes as data have a digest.
    EXPECT_TRUE(sha256(bytesOf(text)).has_value());
  }
}

}  // namespace
}  // namespace quillantra
