// SPDX-License-Identifier: MIT
#include "quillantra-qt/display_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace quillantra {

// Makes text fit to draw by cutting it and swapping single characters. displayLine cuts first, so
// its replacements run over a bounded piece however long the text is.
bool isBidiControl(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
         u == 0x200F || u == 0x061C;
}

QString withBidiControlsNeutralized(QString text) {
  for (QChar& c : text) {
    if (isBidiControl(c)) c = QChar(0x2060);
  }
  return text;
}

QString cutForDisplay(const QString& text) {
  if (text.size() <= kMaxShownCharacters) return text;
  // The boundaries of a short piece only: a cluster is never this long.
  const QString start = text.left(kMaxShownCharacters + 64);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, start);
  // When 4096 falls inside a cluster the cut moves back: a surrogate pair at 4095 and 4096 gives a
  // cut at 4095, so no half character is drawn.
  graphemes.setPosition(kMaxShownCharacters);
  if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
  return start.left(std::max<qsizetype>(graphemes.position(), 0)) + QChar(0x2026);
}

QString displayLine(const QString& text) {
  QString line = cutForDisplay(text);
  // Must come before the loop, which would turn the CR and the LF into a space each.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : line) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x0b || u == 0x0c || u == 0x85 ||
        c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      c = QLatin1Char(' ');
    } else if (isBidiControl(c)) {
      c = QChar(0x2060);
    }
  }
  return line;
}

}  // namespace quillantra
