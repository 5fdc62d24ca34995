// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPalette>

#include "quillantra/export.h"

namespace quillantra {

// The contrast ratio of two colours as readable-text guidelines measure it: (L1 + 0.05) /
// (L2 + 0.05) of their relative luminances, from 1 (the same) to 21 (black on white).
[[nodiscard]] QUILLANTRA_EXPORT double contrastRatio(const QColor& a, const QColor& b);

// The palette with every muted text colour made readable at `minimum` against its background:
// the disabled window text and text (greyed-out labels stay visibly inactive, but legible) and
// the placeholder text. Each becomes the colour between the normal text and the background that
// is closest to the background while it still reaches the ratio; one already there is kept.
[[nodiscard]] QUILLANTRA_EXPORT QPalette readablePalette(QPalette palette, double minimum = 4.5);

}  // namespace quillantra
