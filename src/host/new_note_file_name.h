// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "quillantra/export.h"

namespace quillantra {

// The title part of a new note's file name, from the first line of its content: leading "#"
// marks and spaces dropped, path separators, characters that some file systems refuse and
// control characters turned into spaces, bidirectional controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) dropped, runs of spaces joined, leading dots dropped,
// invalid UTF-8 replaced, and cut at a grapheme cluster boundary to at most 60 characters and
// 255 bytes. May be empty.
[[nodiscard]] QUILLANTRA_EXPORT std::string noteTitleForFileName(std::string_view content);

// "<id> <title>.md", or "<id>.md" when the title is empty; the title is cut so that the whole
// name fits in the 255 bytes a file name may have.
[[nodiscard]] QUILLANTRA_EXPORT std::string newNoteFileName(std::string_view id,
                                                            std::string_view content);

}  // namespace quillantra
