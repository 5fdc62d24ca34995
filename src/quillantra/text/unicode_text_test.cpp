// SPDX-License-Identifier: MIT
#include "quillantra/text/internal/unicode_text.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <optional>
#include <random>
#include <string>

#include "quillantra/text/internal/utf16.h"

namespace quillantra {
namespace {

const std::string kPrecomposed = "caf\xC3\xA9";  // café with U+00E9
const std::string kDecomposed = "cafe\xCC\x81";  // café with e + U+0301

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
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(isValidUtf8("abc\xE2\x82"));   // truncated
  EXPECT_EQ(nfc("a\xFF"
                "b"),
            "a\xEF\xBF\xBD"
            "b");
}

// The offset of the first byte that does not begin a well-formed sequence, past runs of ASCII
// long enough for the eight-byte steps and at each edge of the ranges of the second byte.
TEST(UnicodeText, FirstInvalidUtf8IsTheStartOfTheFirstBadSequence) {
  struct Case {
    std::string text;
    std::optional<std::size_t> offset;
  };
  const std::string ascii(17, 'a');
  const Case cases[] = {
      {"", std::nullopt},
      {ascii + "\xC3\xA9" + ascii + "\xF0\x9F\x98\x80", std::nullopt},
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       std::nullopt},
      {ascii + "\xFF", 17},
      {"ab\xC1\xBF", 2},        // overlong two-byte form
      {"\xE0\x9F\xBF", 0},      // overlong three-byte form
      {"x\xED\xA0\x80", 1},     // a surrogate
      {"\xF0\x8F\xBF\xBF", 0},  // overlong four-byte form
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {ascii + "\xE2\x82", 17},      // cut short at the end
      {"\xE2\x82x\xE2\x82\xAC", 0},  // broken by an ASCII byte
      {"\xC3\xA9\x80", 2},           // a lone continuation byte
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstInvalidUtf8(c.text), c.offset) << testing::PrintToString(c.text);
    EXPECT_EQ(isValidUtf8(c.text), !c.offset);
  }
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
  EXPECT_EQ(utf16ToUtf8(std::u16string_view(lone, 4)),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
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

// ICU's own converter with the same substitution, as the reference for ours.
std::u16string icuUtf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Every kind of sequence, well-formed or not, at every offset around the 16- and 32-byte steps
// of the ASCII and two-byte paths, after ASCII or after two-byte text (Cyrillic), and cut short
// at the end.
TEST(Utf16, AgreesWithIcuOnEverySequenceAtEveryOffset) {
  const std::string pieces[] = {
      "\xC3\xA9",         "\xD0\x96",         "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF", "\xC0\x80",         "\xC1\xBF",     "\xE0\x80\x80",
      "\xE0\x9F\xBF",     "\xED\xA0\x80",     "\xED\x9F\xBF", "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF",         "\x80",
      "\xE2\x82",         "\xF0\x9F\x98",     "\xC3",         std::string("\0", 1),
  };
  std::string cyrillic;
  while (cyrillic.size() < 90) cyrillic += "\xD0\x96\xD1\x8F";
  for (const std::string& piece : pieces) {
    for (std::size_t offset = 0; offset < 90; ++offset) {
      // Two-byte text before the piece, even in length, with an ASCII byte at odd offsets.
      const std::string twoByte =
          cyrillic.substr(0, offset & ~std::size_t{1}) + std::string(offset & 1, 'a');
      for (const std::string& before : {std::string(offset, 'a'), twoByte}) {
        for (const std::string& tail :
             {std::string(), std::string("x"), std::string(20, 'y'), cyrillic.substr(0, 20)}) {
          const std::string text = before + piece + tail;
          EXPECT_EQ(utf8ToUtf16(text), icuUtf8ToUtf16(text)) << "offset " << offset;
        }
      }
    }
  }
}

// Text of three-byte sequences is decoded a stretch at a time: every kind of sequence agrees
// with ICU where a stretch ends, including runs of continuation bytes longer than any sequence.
TEST(Utf16, AgreesWithIcuWhereAStretchOfEastAsianTextEnds) {
  const std::string pieces[] = {
      "\xE6\x97\xA5",         "\xF0\x9F\x98\x80",     "\xC3\xA9",     "\xE2\x82", "\xF0\x9F\x98",
      "\x80\x80\x80\x80\x80", "\xF0\x90\x80\x80\x80", "\xED\xA0\x80", "x"};
  std::string prefix;
  while (prefix.size() < 1000) prefix += "\xE6\x97\xA5\xE6\x9C\xAC";  // CJK, a 3-byte lead first
  for (const std::string& piece : pieces) {
    for (std::size_t offset = 0; offset < 40; ++offset) {
      const std::string text = prefix + std::string(offset, 'a') + piece + "\xE8\xAA\x9E tail";
      EXPECT_EQ(utf8ToUtf16(text), icuUtf8ToUtf16(text)) << "offset " << offset;
      const std::string cjkPadded = prefix.substr(0, 1014) + std::string(offset % 4, 'b') + piece;
      EXPECT_EQ(utf8ToUtf16(cjkPadded + prefix), icuUtf8ToUtf16(cjkPadded + prefix))
          << "offset " << offset;
    }
  }
}

TEST(Utf16, AgreesWithIcuOnMixedAndRandomBytes) {
  const std::string mixed =
      "Caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
      "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89 plain ascii text that runs on for a while";
  std::string text;
  for (int i = 0; i < 50; ++i) text += mixed;
  EXPECT_EQ(utf8ToUtf16(text), icuUtf8ToUtf16(text));
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(1 + random() % 100, '\0');
    // Biased towards the bytes that start and continue sequences.
    for (char& c : bytes)
      c = static_cast<char>(random() % 3 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
    EXPECT_EQ(utf8ToUtf16(bytes), icuUtf8ToUtf16(bytes));
  }
}

TEST(Utf16, AppendKeepsWhatTheBufferHeld) {
  std::u16string buffer = u"ab";
  appendUtf8AsUtf16("\xC3\xA9z", buffer);
  EXPECT_EQ(buffer, u"ab\u00E9z");
}

TEST(Utf16, AllAsciiLooksAtEveryByte) {
  EXPECT_TRUE(allAscii(""));
  EXPECT_TRUE(allAscii(std::string(100, 'a')));
  for (std::size_t at : {0u, 15u, 16u, 31u, 99u}) {
    std::string text(100, 'a');
    text[at] = '\x80';
    EXPECT_FALSE(allAscii(text)) << at;
  }
}

}  // namespace
}  // namespace quillantra
