// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>

#include "quillantra/export.h"

class QWidget;

namespace quillantra {

// Gives the window the size it had when it was last closed (kept under `key` in the user's
// settings of the application), or `preferred`; either way no larger than 90% of the available
// area of its screen, so that every control is on the screen at any scale. Call before showing.
QUILLANTRA_EXPORT void fitWindowToScreen(QWidget& window, QSize preferred, const QString& key);

// Keeps the window's size under `key` for the next fitWindowToScreen; call when it closes.
QUILLANTRA_EXPORT void rememberWindowSize(const QWidget& window, const QString& key);

}  // namespace quillantra
