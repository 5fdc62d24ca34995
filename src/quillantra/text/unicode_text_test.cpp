#include "quillantra/text/unicode_text.h"

#include <gtest/gtest.h>

#include "quillantra/text/utf16.h"

namespace quillantra {
namespace {

const std::string kPrecomposed = "caf\xC3\xA9";    // café with U+00E9
const std::string kDecomposed = "cafe\xCC\x81";    // café with e + U+0301

TEST(UnicodeText, CanonicallyEquivalentTextsAreEqualAndHashAlike) {
  EXPECT_TRUE(textEquals(kPrecomposed, kDecomposed));
  EXPECT_EQ(textHash(kPrecomposed), textHash(kDecomposed));
  EXPECT_EQ(textCompare(kPrecomposed, kDecomposed), std::strong_ordering::equal);
  EXPECT_EQ(nfc(kDecomposed), kPrecomposed);
}

TEST(UnicodeText, ComparisonIsExactAndCaseSensitive) {
  EXPECT_FALSE(textEquals("Plugin", "plugin"));
  EXPECT_FALSE(textEquals("a", "a "));
  EXPECT_TRUE(textEquals("", ""));
}

TEST(UnicodeText, OrdersByScalarValuesOfNfcForms) {
  struct Case {
    std::string a, b;
    std::strong_ordering expected;
  };
  const Case cases[] = {
      {"Zebra", "apple", std::strong_ordering::less},  // upper case before lower case
      {"main.js", "manifest.json", std::strong_ordering::less},
      {"", "a", std::strong_ordering::less},
      {"z", "\xC3\xA9", std::strong_ordering::less},  // U+007A before U+00E9
      // U+FF21 (3 bytes) before U+1F600 (4 bytes): scalar order, not UTF-16 order.
      {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", std::strong_ordering::less},
      {kDecomposed, "cafe", std::strong_ordering::greater},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(UnicodeText, IllFormedUtf8IsDetectedAndNeverCrashes) {
  EXPECT_TRUE(isValidUtf8("plain"));
  EXPECT_TRUE(isValidUtf8(kDecomposed));
  EXPECT_FALSE(isValidUtf8("\xFF"));
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(isValidUtf8("abc\xE2\x82"));       // truncated
  EXPECT_EQ(nfc("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(Utf16, RoundTripsKeepEveryCharacterIncludingNul) {
  const std::string text = std::string("a\0b", 3) + kDecomposed + "\xF0\x9F\x98\x80";
  const std::u16string utf16 = utf8ToUtf16(text);
  EXPECT_EQ(utf16.size(), 3u + 5u + 2u);
  EXPECT_EQ(utf16[1], u'\0');
  EXPECT_EQ(utf16ToUtf8(utf16), text);
}

TEST(Utf16, IllFormedInputBecomesReplacementCharacters) {
  EXPECT_EQ(utf8ToUtf16("x\xFFy"), u"x\uFFFDy");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(utf16ToUtf8(std::u16string_view(lone, 4)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(Utf16, LongAsciiRunsConvertExactly) {
  std::string text(1000, 'x');
  text[997] = '\xC3';
  text[998] = '\xA9';
  const std::u16string utf16 = utf8ToUtf16(text);
  ASSERT_EQ(utf16.size(), 999u);
  EXPECT_EQ(utf16[997], u'\u00E9');
  EXPECT_EQ(utf16ToUtf8(utf16), text);
}

}  // namespace
}  // namespace quillantra
