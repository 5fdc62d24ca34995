// SPDX-License-Identifier: MIT
#include "quillantra-qt/qt_localized_strings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace quillantra {

std::optional<std::string> QtLocalizedStrings::lookUp(std::string_view key,
                                                      std::string_view /*comment*/) const {
  const std::string source(key);  // translate needs a terminated text
  const QString text = QCoreApplication::translate(context, source.c_str());
  // Qt answers a missing translation with the source text itself.
  if (text == QString::fromStdString(source)) return std::nullopt;
  return text.toStdString();
}

bool installQtLocalizedStrings(const QLocale& locale, const QString& directory) {
  installLocalizedStrings(std::make_shared<QtLocalizedStrings>());
  // Qt's own texts (the buttons of its dialogs, the recorder's "Press shortcut") in the same
  // language as ours.
  auto* qtTranslator = new QTranslator(QCoreApplication::instance());
  if (qtTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qtTranslator);
  } else {
    delete qtTranslator;
  }
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QString::fromLatin1(translationCatalogueName), QStringLiteral("_"),
                        directory)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace quillantra
