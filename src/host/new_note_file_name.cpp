// SPDX-License-Identifier: MIT
#include "quillantra/host/new_note_file_name.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "quillantra/text/internal/utf16.h"

namespace quillantra {
namespace {

constexpr std::size_t kMaxTitleCharacters = 60;
// Longest file name that Linux file systems (and most others) take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;
// The most of the first line that is looked at: far more than a title takes, even after runs
// of spaces are joined, and a note of one huge line costs no more than a short one.
constexpr std::size_t kMaxLineBytes = 16 * 1024;

// Characters a file name must not hold here or on other systems the notes may be synced to.
bool isUnsafe(char16_t c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return true;  // C0 and C1 controls, DEL
  if (c == 0x2028 || c == 0x2029 || c == 0xfeff) return true;  // line breaks, BOM
  switch (c) {
    case u'/': case u'\\': case u':': case u'*': case u'?': case u'"': case u'<': case u'>':
    case u'|':
      return true;
    default:
      return false;
  }
}

// Bidirectional controls reorder how a name is shown ("\u202Egnp.exe" reads as "exe.png"), so
// they are dropped. The joiners and variation selectors that emoji need are not among them.
bool isBidiControl(char16_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool isHighSurrogate(char16_t c) { return c >= 0xd800 && c < 0xdc00; }

// The first line of the content, at most kMaxLineBytes of it, cut before a UTF-8 sequence.
std::string_view firstLineOf(std::string_view content) {
  std::string_view line = content.substr(0, content.find_first_of("\r\n"));
  if (line.size() <= kMaxLineBytes) return line;
  std::size_t end = kMaxLineBytes;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80) --end;
  return line.substr(0, end);
}

// The line made safe: unsafe characters as spaces, runs of spaces joined, leading marks, dots
// and spaces dropped, bidirectional controls gone. Stops once it holds one character more than
// a title may, which is enough to tell whether the last one allowed ends a grapheme cluster.
std::u16string cleaned(std::u16string_view line) {
  std::u16string title;
  std::size_t characters = 0;
  bool pendingSpace = false;
  bool leading = true;
  for (std::size_t i = 0; i < line.size() && characters <= kMaxTitleCharacters; ++i) {
    char16_t c = line[i];
    if (isBidiControl(c)) continue;
    if (isUnsafe(c)) c = u' ';
    const bool space = c == u' ' || c == u'\u00a0' || c == u'\u3000';
    if (leading && (space || c == u'#' || c == u'.')) continue;
    leading = false;
    if (space) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace) {
      title.push_back(u' ');
      ++characters;
      pendingSpace = false;
      if (characters > kMaxTitleCharacters) break;
    }
    title.push_back(c);
    // A surrogate pair is one character.
    if (isHighSurrogate(c) && i + 1 < line.size()) title.push_back(line[++i]);
    ++characters;
  }
  return title;
}

std::size_t utf8Length(char16_t c, char16_t next) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (isHighSurrogate(c) && next >= 0xdc00 && next < 0xe000) return 4;
  return 3;
}

// Where the title is cut: the longest start that ends at a grapheme cluster boundary and holds
// at most kMaxTitleCharacters characters and maxBytes bytes of UTF-8. Each thread keeps its
// own break iterator, since making one costs far more than a title.
std::size_t cutPosition(const std::u16string& title, std::size_t maxBytes) {
  thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  // The longest start within both limits, whatever its end.
  std::size_t characters = 0;
  std::size_t bytes = 0;
  std::size_t fits = 0;
  while (fits < title.size()) {
    const char16_t next = fits + 1 < title.size() ? title[fits + 1] : 0;
    const std::size_t length = utf8Length(title[fits], next);
    if (characters + 1 > kMaxTitleCharacters || bytes + length > maxBytes) break;
    ++characters;
    bytes += length;
    fits += length == 4 ? 2 : 1;
  }
  // The end of the text is a boundary; without the iterator, at least no pair is split.
  if (fits == title.size() || !breaks) return fits;
  const icu::UnicodeString text(false, title.data(), static_cast<int32_t>(title.size()));
  breaks->setText(text);
  const auto at = static_cast<int32_t>(fits);
  if (breaks->isBoundary(at)) return fits;
  const int32_t boundary = breaks->preceding(at);
  return boundary == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(boundary);
}

std::string titleWithin(std::string_view content, std::size_t maxBytes) {
  std::u16string title = cleaned(utf8ToUtf16(firstLineOf(content)));
  title.resize(cutPosition(title, maxBytes));
  // A cut can leave a space or dot at the end, which some file systems drop or refuse.
  while (!title.empty() && (title.back() == u' ' || title.back() == u'.')) title.pop_back();
  return utf16ToUtf8(title);
}

}  // namespace

std::string noteTitleForFileName(std::string_view content) {
  return titleWithin(content, kMaxFileNameBytes);
}

std::string newNoteFileName(std::string_view id, std::string_view content) {
  constexpr std::string_view kExtension = ".md";
  const std::size_t fixed = id.size() + 1 + kExtension.size();  // the space before the title
  const std::string title =
      fixed < kMaxFileNameBytes ? titleWithin(content, kMaxFileNameBytes - fixed) : std::string();
  std::string name(id);
  if (!title.empty()) name += " " + title;
  return name + std::string(kExtension);
}

}  // namespace quillantra
