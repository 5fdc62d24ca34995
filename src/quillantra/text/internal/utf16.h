// SPDX-License-Identifier: MIT
#pragma once

// Length-aware conversion between UTF-8 and UTF-16. Neither direction stops at U+0000.
// Ill-formed input never fails: each ill-formed UTF-8 sequence and each lone surrogate
// becomes U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillantra {

[[nodiscard]] std::u16string utf8ToUtf16(std::string_view utf8);

// Writes the UTF-16 form of utf8 to out, which has room for utf8.size() units (never more are
// needed); gives the number of units written.
[[nodiscard]] std::size_t writeUtf8AsUtf16(std::string_view utf8, char16_t* out);

// Appends the UTF-16 form of utf8 to out; lets callers reuse one buffer.
void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out);

// True when every byte is below 0x80.
[[nodiscard]] bool allAscii(std::string_view text);

[[nodiscard]] std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace quillantra
