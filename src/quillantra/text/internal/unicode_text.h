// SPDX-License-Identifier: MIT
#pragma once

// Text comparison as the library defines it: two texts are equal when they are canonically
// equivalent (their NFC forms are equal), and texts are ordered by the Unicode scalar values
// of their NFC forms, which for ASCII is plain byte order. All texts are UTF-8; a byte
// sequence that is not valid UTF-8 is treated as if each bad sequence were U+FFFD.

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillantra {

// The NFC form of a text. ASCII and texts already in NFC come back unchanged.
[[nodiscard]] std::string nfc(std::string_view text);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view text);

// Where well-formed UTF-8 ends: the offset of the first byte that does not begin a well-formed
// sequence (a sequence cut short or broken counts from its first byte); none when the whole
// text is well-formed.
[[nodiscard]] std::optional<std::size_t> firstInvalidUtf8(std::string_view text);

// Canonical equivalence.
[[nodiscard]] bool textEquals(std::string_view a, std::string_view b);

// Order of the Unicode scalar values of the NFC forms.
[[nodiscard]] std::strong_ordering textCompare(std::string_view a, std::string_view b);

// A hash that agrees with textEquals.
[[nodiscard]] std::size_t textHash(std::string_view text);

// Full, locale-independent lower-casing.
[[nodiscard]] std::string lowercased(std::string_view text);

// `text` cut to at most `bytes` bytes at a character boundary, ending in "…" when cut: how a
// warning quotes a name or line that its author chose and that may be of any length.
[[nodiscard]] std::string cutToBytes(std::string text, std::size_t bytes);

}  // namespace quillantra
