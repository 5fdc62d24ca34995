// SPDX-License-Identifier: MIT
#include "quillantra/version/version.h"

#include <gtest/gtest.h>

namespace quillantra {
namespace {

// Checks Version's reader, text form and ordering. The reading tests walk tables of texts through
// fromString, one holding expected versions and the other texts that must fail; the remaining
// tests build versions directly and compare them.
struct ReadCase {
  std::string text;
  Version expected;
};

TEST(Version, ReadsLenientlyAsManifestAuthorsWriteIt) {
  // Skipped pieces shift later numbers left: "V1.2.3" drops "V1" and gives 2.3.0. Only three cuts
  // are made, so "1.x.2.3.4" ends in the piece "3.4", which is no number, leaving 1.2.0.
  const ReadCase cases[] = {
      {"1", {1, 0, 0}},
      {"1.2", {1, 2, 0}},
      {"1.2.3", {1, 2, 3}},
      {"01.002.0003", {1, 2, 3}},
      {"V1.2.3", {2, 3, 0}},
      {" 1.2.3", {2, 3, 0}},
      {"1.2.3-beta", {1, 2, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"x.1.2.3", {1, 2, 3}},
      {"1.x.2.3.4", {1, 2, 0}},
      {".5", {5, 0, 0}},
      {"1..2", {1, 2, 0}},
      {"1.", {1, 0, 0}},
      {"-1.+2.3", {1, 2, 3}},
      {"+.-.7", {7, 0, 0}},  // a lone sign is no number
      {"99999999999999999999.1", {1, 0, 0}},
      {"9223372036854775807", {9223372036854775807, 0, 0}},
      {"-9223372036854775807.1", {9223372036854775807, 1, 0}},
      {"-9223372036854775808.4", {4, 0, 0}},  // no absolute value in range: skipped
      // A full stop carrying a combining acute accent does not cut: "1.\u0301" is one piece.
      {"2.\xCC\x81" "3.4", {4, 0, 0}},
      {"1.2.3.\xCC\x81", {1, 2, 0}},  // the last piece is "3" with a marked full stop
  };
  for (const auto& c : cases) {
    auto v = Version::fromString(c.text);
    // Stops the test here, because dereferencing a result without a value below would be
    // undefined.
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.expected) << c.text << " read as " << v->string();
  }
}

TEST(Version, FailsWhenNoPieceIsANumber) {
  // Commas do not cut, and a space spoils its piece, so "1 .2 " has no number. The explicit length
  // 2 keeps the NUL after "1" in the text.
  const std::string texts[] = {
      "", ".", "abc", "1,2,3", "V1", "\xD9\xA1.\xD9\xA2",  // Arabic-Indic digits
      std::string("1\0", 2), "\xFF", "1 .2 "};
  for (const auto& text : texts) {
    auto v = Version::fromString(text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error(),
              Version::ParsingError{"Version.init(string:) expects to find at least one number"});
  }
}

TEST(Version, TextFormHasThreeComponentsAndReadsBack) {
  EXPECT_EQ(Version::fromString("1.2")->string(), "1.2.0");
  EXPECT_EQ(Version(1, -2, 3).string(), "1.-2.3");
  // The sign is written but dropped on reading, so only versions without negative components
  // survive the round trip.
  EXPECT_EQ(*Version::fromString(Version(1, -2, 3).string()), Version(1, 2, 3));
  EXPECT_EQ(*Version::fromString(Version(10, 0, 7).string()), Version(10, 0, 7));
}

TEST(Version, OrdersLexicographically) {
  // Components compare as numbers, major first: 10 beats 9, though as text "1.10.0" sorts before
  // "1.9.9".
  EXPECT_GT(Version(1, 10, 0), Version(1, 9, 9));
  EXPECT_GT(Version(2, 0, 0), Version(1, 99, 99));
  EXPECT_LT(Version(-1, 0, 0), Version(0, 0, 0));
  EXPECT_EQ(Version(1, 2, 3), Version(1, 2, 3));
  EXPECT_FALSE(Version(1, 2, 3) < Version(1, 2, 3));
  EXPECT_FALSE(Version(1, 2, 3) > Version(1, 2, 3));
  EXPECT_LE(Version(1, 2, 3), Version(1, 2, 3));
}

}  // namespace
}  // namespace quillantra
