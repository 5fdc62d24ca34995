// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "quillantra/export.h"
#include "quillantra/presentation/consent_text.h"

namespace quillantra {

// Asks before a plugin is enabled: the consent text's question, what the plugin reads and may
// change (and for a re-enable which files changed) as plain text, Cancel as the default button
// and Enable (or Re-Enable) beside it. True when the user chose to enable.
[[nodiscard]] QUILLANTRA_EXPORT bool askToEnable(QWidget* parent, const ConsentText& text);

}  // namespace quillantra
