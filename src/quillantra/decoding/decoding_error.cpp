// SPDX-License-Identifier: MIT
#include "quillantra/decoding/decoding_error.h"

namespace quillantra {

// Turns the parts of a decoding error into text for people. describe() writes the coding path
// first, joins it to the description and passes the whole line through singleLine, so that keys
// taken from a document are escaped along with the message. The functions share no state and can
// be called in any order.
std::string codingPathString(const CodingPath& path) {
  std::string out;
  for (const auto& key : path) {
    if (const auto* name = std::get_if<std::string>(&key)) {
      if (!out.empty()) out += '.';
      out += *name;
    } else {
      out += '[' + std::to_string(std::get<std::size_t>(key)) + ']';
    }
  }
  return out;
}

const char* kindName(DecodingError::Kind kind) {
  switch (kind) {
    case DecodingError::Kind::keyNotFound:
      return "keyNotFound";
    case DecodingError::Kind::valueNotFound:
      return "valueNotFound";
    case DecodingError::Kind::typeMismatch:
      return "typeMismatch";
    case DecodingError::Kind::dataCorrupted:
      return "dataCorrupted";
  }
  return "unknown";
}

std::string singleLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // Past the end this is 0, which fits neither multi-byte test below, so a lone 0xC2 or 0xE2 as
    // the last byte is copied unchanged.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // C1 controls (U+0080 to U+009F, some of which a terminal obeys) and the Unicode line
    // and paragraph separators break a line as surely as a line feed.
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
      ++i;
      continue;
    }
    if (byte == 0xE2 && next == 0x80 && i + 2 < text.size() &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // Skips the two continuation bytes; the loop's own step passes the lead byte.
      i += 2;
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string DecodingError::describe() const {
  const std::string path = codingPathString(codingPath);
  // An error at the root has an empty path and gets no ": " in front.
  return singleLine(path.empty() ? debugDescription : path + ": " + debugDescription);
}

}  // namespace quillantra
