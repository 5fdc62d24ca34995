// SPDX-License-Identifier: MIT
#include "run_console.h"

#include <QStringList>

namespace quillantra::notes {
namespace {

// Turns a run's diagnostics into plain text, console lines first and warnings after them, with
// entry() putting the prefix and the indentation on each.
QString entry(const QString& prefix, const std::string& text) {
  QString body = QString::fromStdString(text);
  // Windows line breaks are reduced first, so no carriage return is left before the indentation:
  // "a\r\nb" becomes "a", then "b" indented by four spaces.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  body.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
  return prefix + body;
}

}  // namespace

QString consoleText(const RunDiagnostics& diagnostics) {
  QStringList lines;
  for (const ConsoleLine& line : diagnostics.console) {
    const std::string_view level = rawValue(line.level);
    lines.append(entry(QStringLiteral("console.") +
                           QString::fromUtf8(level.data(), static_cast<qsizetype>(level.size())) +
                           QStringLiteral(": "),
                       line.text));
  }
  for (const std::string& warning : diagnostics.warnings) {
    lines.append(entry(QStringLiteral("warning: "), warning));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace quillantra::notes
