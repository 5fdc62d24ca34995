// SPDX-License-Identifier: MIT
#include "host/new_note_file_name.h"

#include <string>

#include "quillantra/text/utf16.h"

namespace quillantra {
namespace {

constexpr std::size_t kMaxTitleCharacters = 60;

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

}  // namespace

std::string noteTitleForFileName(std::string_view content) {
  const std::string_view firstLine = content.substr(0, content.find_first_of("\r\n"));
  // Through UTF-16 and back: invalid UTF-8 becomes U+FFFD, and characters are whole.
  const std::u16string line = utf8ToUtf16(firstLine);
  std::u16string title;
  std::size_t characters = 0;
  bool pendingSpace = false;
  bool leading = true;
  for (std::size_t i = 0; i < line.size() && characters < kMaxTitleCharacters; ++i) {
    char16_t c = line[i];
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
      if (characters == kMaxTitleCharacters) break;
    }
    title.push_back(c);
    // A surrogate pair is one character.
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < line.size()) title.push_back(line[++i]);
    ++characters;
  }
  // A cut can leave a space or dot at the end, which some file systems drop or refuse.
  while (!title.empty() && (title.back() == u' ' || title.back() == u'.')) title.pop_back();
  return utf16ToUtf8(title);
}

std::string newNoteFileName(std::string_view id, std::string_view content) {
  const std::string title = noteTitleForFileName(content);
  std::string name(id);
  if (!title.empty()) name += " " + title;
  return name + ".md";
}

}  // namespace quillantra
