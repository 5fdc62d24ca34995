// SPDX-License-Identifier: MIT
#include "terminal_text.h"

namespace quillantra::tool {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& out, unsigned value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The code point of a two- or three-byte UTF-8 sequence at text[i] that is to be escaped, or 0.
// Only U+0080 to U+009F and U+061C (two bytes) and U+200E to U+2069 (three bytes) are looked
// at; everything else, invalid UTF-8 included, is copied as it is.
unsigned escapedMultiByte(std::string_view text, std::size_t i, bool oneLine) {
  const auto at = [&](std::size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
  };
  const unsigned b0 = at(i);
  const unsigned b1 = at(i + 1);
  if (b0 == 0xC2 && b1 >= 0x80 && b1 <= 0x9F) return b1;  // C1 controls
  if (b0 == 0xD8 && b1 == 0x9C) return 0x061C;              // Arabic letter mark
  if (b0 != 0xE2 || (b1 != 0x80 && b1 != 0x81)) return 0;
  const unsigned b2 = at(i + 2);
  if (b2 < 0x80 || b2 > 0xBF) return 0;
  const unsigned code = 0x2000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
  const bool bidi = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                    (code >= 0x2066 && code <= 0x2069);
  const bool lineBreak = code == 0x2028 || code == 0x2029;
  return bidi || (oneLine && lineBreak) ? code : 0;
}

std::string escaped(std::string_view text, bool oneLine) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      if (const unsigned code = escapedMultiByte(text, i, oneLine)) {
        out += "\\u";
        appendHex(out, code, 4);
        i += code < 0x800 ? 1 : 2;
      } else {
        out += text[i];
      }
      continue;
    }
    if (byte == '\n' || byte == '\t') {
      if (oneLine) {
        out += byte == '\n' ? "\\n" : "\\t";
      } else {
        out += text[i];
      }
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      appendHex(out, byte, 2);
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string terminalLine(std::string_view text) { return escaped(text, true); }

std::string terminalBody(std::string_view text) { return escaped(text, false); }

}  // namespace quillantra::tool
