// SPDX-License-Identifier: MIT
#include "quillantra-qt/window_size.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace quillantra {

namespace {

// Restores and stores window sizes through QSettings; both functions build the entry's name here,
// so they meet at the same one: "main" gives "windows/main/size".
QString settingsKey(const QString& key) { return QStringLiteral("windows/") + key + "/size"; }

}  // namespace

void fitWindowToScreen(QWidget& window, QSize preferred, const QString& key) {
  const QSize remembered = QSettings().value(settingsKey(key)).toSize();
  QSize size = remembered.isValid() && !remembered.isEmpty() ? remembered : preferred;
  const QScreen* screen =
      window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QSize available = screen->availableSize();
    // Multiplying first keeps the integer division useful: 1366 * 9 / 10 is 1229, while 9 / 10
    // alone would be 0. Width and height are limited separately.
    size = size.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
  }
  window.resize(size);
}

void rememberWindowSize(const QWidget& window, const QString& key) {
  QSettings().setValue(settingsKey(key), window.size());
}

}  // namespace quillantra
