// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace quillantra {

// The title part of a new note's file name, from the first line of its content: leading "#"
// marks and spaces dropped, path separators, characters that some file systems refuse and
// control characters turned into spaces, runs of spaces joined, leading dots dropped, invalid
// UTF-8 replaced, and cut to at most 60 characters. May be empty.
[[nodiscard]] std::string noteTitleForFileName(std::string_view content);

// "<id> <title>.md", or "<id>.md" when the title is empty.
[[nodiscard]] std::string newNoteFileName(std::string_view id, std::string_view content);

}  // namespace quillantra
