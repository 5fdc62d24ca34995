// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace quillantra::tool {

// Text that a plugin or a user supplied, as the tool prints it for people. A terminal obeys
// control characters (ESC sequences set the window title or clear the screen) and reorders
// what follows a bidirectional control, so both are written as escapes: C0 controls as
// "\n", "\r", "\t" or "\xHH", DEL as "\x7F", C1 controls as "\u00HH", the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as "\uHHHH".
// The JSON output never passes through here: it is exact.

// One line: line feeds and tabs are escaped too, and so are the line and paragraph
// separators (U+2028, U+2029).
[[nodiscard]] std::string terminalLine(std::string_view text);

// A body of several lines (an effect's text or a note's content): line feeds and tabs stay.
[[nodiscard]] std::string terminalBody(std::string_view text);

}  // namespace quillantra::tool
