// SPDX-License-Identifier: MIT
#include "quillantra/decoding/internal/json_parse_failure.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillantra {
namespace {

using Reading = JsonParseFailure::Reading;

// The token found where the parser stopped, as far as the message needs it.
struct Token {
  // endOfInput and nul are kept apart from fault: error() reports the end as an unexpected token,
  // without a quote, and gives a NUL byte a sentence of its own.
  enum class Kind { token, endOfInput, nul, fault };
  Kind kind = Kind::token;
  // For a token: its name ("'{'", "string literal"); for a fault: what is wrong.
  std::string_view what;
  // The byte the message points at: a token's last byte, the byte that spoils a token, or
  // the end of the document.
  std::size_t at = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The token holds a view of the text, not a copy, so `what` must outlive it; the callers here pass
// string literals or entries of a static table.
Token fault(std::string_view what, std::size_t at) { return {Token::Kind::fault, what, at}; }

// "invalid string: control character U+000A (LF) must be escaped to \u000A or \n".
std::string_view controlCharacterFault(unsigned char c) {
  // The byte itself is the index, so the entries must stay in code order and the caller must pass
  // a value below 0x20.
  static constexpr std::array<std::string_view, 32> kFaults = {
      "invalid string: control character U+0000 (NUL) must be escaped to \\u0000",
      "invalid string: control character U+0001 (SOH) must be escaped to \\u0001",
      "invalid string: control character U+0002 (STX) must be escaped to \\u0002",
      "invalid string: control character U+0003 (ETX) must be escaped to \\u0003",
      "invalid string: control character U+0004 (EOT) must be escaped to \\u0004",
      "invalid string: control character U+0005 (ENQ) must be escaped to \\u0005",
      "invalid string: control character U+0006 (ACK) must be escaped to \\u0006",
      "invalid string: control character U+0007 (BEL) must be escaped to \\u0007",
      "invalid string: control character U+0008 (BS) must be escaped to \\u0008 or \\b",
      "invalid string: control character U+0009 (HT) must be escaped to \\u0009 or \\t",
      "invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n",
      "invalid string: control character U+000B (VT) must be escaped to \\u000B",
      "invalid string: control character U+000C (FF) must be escaped to \\u000C or \\f",
      "invalid string: control character U+000D (CR) must be escaped to \\u000D or \\r",
      "invalid string: control character U+000E (SO) must be escaped to \\u000E",
      "invalid string: control character U+000F (SI) must be escaped to \\u000F",
      "invalid string: control character U+0010 (DLE) must be escaped to \\u0010",
      "invalid string: control character U+0011 (DC1) must be escaped to \\u0011",
      "invalid string: control character U+0012 (DC2) must be escaped to \\u0012",
      "invalid string: control character U+0013 (DC3) must be escaped to \\u0013",
      "invalid string: control character U+0014 (DC4) must be escaped to \\u0014",
      "invalid string: control character U+0015 (NAK) must be escaped to \\u0015",
      "invalid string: control character U+0016 (SYN) must be escaped to \\u0016",
      "invalid string: control character U+0017 (ETB) must be escaped to \\u0017",
      "invalid string: control character U+0018 (CAN) must be escaped to \\u0018",
      "invalid string: control character U+0019 (EM) must be escaped to \\u0019",
      "invalid string: control character U+001A (SUB) must be escaped to \\u001A",
      "invalid string: control character U+001B (ESC) must be escaped to \\u001B",
      "invalid string: control character U+001C (FS) must be escaped to \\u001C",
      "invalid string: control character U+001D (GS) must be escaped to \\u001D",
      "invalid string: control character U+001E (RS) must be escaped to \\u001E",
      "invalid string: control character U+001F (US) must be escaped to \\u001F",
  };
  return kFaults[c];
}

// The four hex digits of a \u escape starting at `i` (the first digit): their value, or the
// place of the first byte that is no hex digit.
struct Hex4 {
  bool ok;
  std::uint32_t value;
  // On success this is the place of the fourth digit, so that the caller goes on at `at` + 1; when
  // the text ends too early it is the size of the text.
  std::size_t at;
};
Hex4 hex4(std::string_view bytes, std::size_t i) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k, ++i) {
    if (i >= bytes.size() || !isHex(bytes[i])) return {false, 0, i};
    const char c = bytes[i];
    // Setting bit 0x20 turns an upper-case letter into its lower-case form, so 'F' and 'f' both
    // give 15. The digits 00E9 add up as 0, 0, 14 and then 14 * 16 + 9 = 233.
    value = value * 16 + static_cast<std::uint32_t>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return {true, value, i - 1};
}

// Walks from the opening quote at `start` and stops at the closing quote or at the first byte that
// breaks the string. Nothing is decoded: escapes are only checked, and the result says where and
// why the walk ended.
Token scanString(std::string_view bytes, std::size_t start) {
  constexpr std::string_view kNeedsFourHexDigits =
      "invalid string: '\\u' must be followed by 4 hex digits";
  constexpr std::string_view kLoneLeadSurrogate =
      "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";
  const std::size_t n = bytes.size();
  std::size_t i = start + 1;
  for (;;) {
    if (i >= n) return fault("invalid string: missing closing quote", n);
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '"') return {Token::Kind::token, "string literal", i};
    // This covers a NUL inside a string too, which is therefore reported as an unescaped control
    // character and not as an unexpected NUL byte.
    if (c < 0x20) return fault(controlCharacterFault(c), i);
    // Bytes of a multi-byte character are stepped over one at a time; in UTF-8 none of them can
    // equal a quote or a backslash.
    if (c != '\\') {
      ++i;
      continue;
    }
    ++i;
    if (i >= n) return fault("invalid string: forbidden character after backslash", n);
    switch (bytes[i]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        ++i;
        continue;
      case 'u':
        break;
      default:
        return fault("invalid string: forbidden character after backslash", i);
    }
    const Hex4 first = hex4(bytes, i + 1);
    if (!first.ok) return fault(kNeedsFourHexDigits, first.at);
    i = first.at + 1;
    if (first.value >= 0xDC00 && first.value <= 0xDFFF) {
      return fault("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF", first.at);
    }
    if (first.value < 0xD800 || first.value > 0xDBFF) continue;
    if (i >= n || bytes[i] != '\\') return fault(kLoneLeadSurrogate, std::min(i, n));
    if (i + 1 >= n || bytes[i + 1] != 'u') return fault(kLoneLeadSurrogate, std::min(i + 1, n));
    const Hex4 second = hex4(bytes, i + 2);
    if (!second.ok) return fault(kNeedsFourHexDigits, second.at);
    if (second.value < 0xDC00 || second.value > 0xDFFF) {
      return fault(kLoneLeadSurrogate, second.at);
    }
    i = second.at + 1;
  }
}

// Follows the JSON number grammar from `start`, where the caller has already seen a '-' or a
// digit. It stops at the first byte that cannot continue the number and leaves that byte to the
// next token, so 1.5x is the number 1.5 followed by x.
Token scanNumber(std::string_view bytes, std::size_t start) {
  const std::size_t n = bytes.size();
  std::size_t i = start;
  const auto digits = [&] {
    while (i < n && isDigit(bytes[i])) ++i;
  };
  if (bytes[i] == '-') {
    ++i;
    if (i >= n || !isDigit(bytes[i])) return fault("invalid number; expected digit after '-'", i);
  }
  // A leading zero stands alone as the integer part: 012 is read as the number 0, with 12 left
  // over.
  if (bytes[i] == '0') {
    ++i;
  } else {
    digits();
  }
  if (i < n && bytes[i] == '.') {
    ++i;
    if (i >= n || !isDigit(bytes[i])) return fault("invalid number; expected digit after '.'", i);
    digits();
  }
  if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
    ++i;
    // With a sign present just a digit may follow, without one a sign would also have fitted;
    // hence the two wordings.
    if (i < n && (bytes[i] == '+' || bytes[i] == '-')) {
      ++i;
      if (i >= n || !isDigit(bytes[i])) {
        return fault("invalid number; expected digit after exponent sign", i);
      }
    } else if (i >= n || !isDigit(bytes[i])) {
      return fault("invalid number; expected '+', '-', or digit after exponent", i);
    }
    digits();
  }
  // `i` is one past the number, and the message points at a token's last byte.
  return {Token::Kind::token, "number literal", i - 1};
}

// The caller chose `word` by its first letter, so comparing starts at the second. For trx the
// fault is at the x, for nul at the end of the text it is the end. What follows a complete word is
// not looked at.
Token scanLiteral(std::string_view bytes, std::size_t start, std::string_view word,
                  std::string_view name) {
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (start + k >= bytes.size() || bytes[start + k] != word[k]) {
      return fault("invalid literal", std::min(start + k, bytes.size()));
    }
  }
  return {Token::Kind::token, name, start + word.size() - 1};
}

// The token at `start`, read the way the parser reads tokens but noting what spoils one.
Token scanToken(std::string_view bytes, std::size_t start) {
  // The size alone decides where the input ends, which is why a NUL byte can have its own case
  // below.
  if (start >= bytes.size()) return {Token::Kind::endOfInput, "end of input", bytes.size()};
  switch (bytes[start]) {
    case '\0':
      return {Token::Kind::nul, "", start};
    case '[':
      return {Token::Kind::token, "'['", start};
    case ']':
      return {Token::Kind::token, "']'", start};
    case '{':
      return {Token::Kind::token, "'{'", start};
    case '}':
      return {Token::Kind::token, "'}'", start};
    case ':':
      return {Token::Kind::token, "':'", start};
    case ',':
      return {Token::Kind::token, "','", start};
    case 't':
      return scanLiteral(bytes, start, "true", "true literal");
    case 'f':
      return scanLiteral(bytes, start, "false", "false literal");
    case 'n':
      return scanLiteral(bytes, start, "null", "null literal");
    case '"':
      return scanString(bytes, start);
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return scanNumber(bytes, start);
    default:
      return fault("invalid literal", start);
  }
}

// The text read from `from` up to and including the character at `at`, as the message quotes
// it: control characters written as <U+XXXX>, so that the quote shows what is there.
std::string lastRead(std::string_view bytes, std::size_t from, std::size_t at) {
  // `at` may be the end of the document, when a token was cut off; the quote then runs to the last
  // byte and no character is added.
  std::size_t end = std::min(at, bytes.size());
  if (end < bytes.size()) {
    // The whole character at `at`, however many bytes it has (the text is valid UTF-8).
    const auto lead = static_cast<unsigned char>(bytes[end]);
    // The lead byte tells the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. Stopping at
    // `at` + 1 could cut a character in half and make the message invalid UTF-8.
    end += lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    end = std::min(end, bytes.size());
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Limiting the start to `end` gives an empty quote, not a read out of range, should `from` lie
  // behind it.
  for (std::size_t i = std::min(from, end); i < end; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20) {
      out += "<U+00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '>';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

DecodingError corrupted(std::string description) {
  return DecodingError{DecodingError::Kind::dataCorrupted, {}, std::move(description)};
}

}  // namespace

std::string jsonPosition(std::string_view bytes, std::size_t offset) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "byte " + std::to_string(offset + 1) + " (line " + std::to_string(line) + ", column " +
         std::to_string(offset - lineStart + 1) + ")";
}

// Scans the text again at the place the parser noted, to learn which token is there or what spoils
// it. The message then combines the position, what was being read, the finding and what would have
// fitted. `bytes` must be the same document the parser read, or the offsets mean nothing.
DecodingError JsonParseFailure::error(std::string_view bytes, std::size_t maxDepth) const {
  constexpr std::string_view kNotJson = "The given data was not valid JSON: ";
  // The bracket at `offset` is well formed, so there is no token to examine; the limit and the
  // place say it all.
  if (reading == Reading::tooDeep) {
    return corrupted(std::string(kNotJson) + "arrays and objects nest deeper than " +
                     std::to_string(maxDepth) + " levels at " + jsonPosition(bytes, offset));
  }
  // The parser may have stopped at white space in front of the token, so the scan moves to the
  // token itself, or to the end when nothing else follows.
  std::size_t start = offset;
  while (start < bytes.size() && isSpace(bytes[start])) ++start;
  const Token token = scanToken(bytes, start);
  // The quote of a spoilt string or number starts with it; of anything else, with the last
  // string or number before it.
  const bool stringOrNumber =
      start < bytes.size() && (bytes[start] == '"' || bytes[start] == '-' || isDigit(bytes[start]));
  // For a document "a": x with the fault at x, the quote starts at the "a" and so shows the key as
  // context.
  const std::size_t quoteFrom = stringOrNumber ? start : lastTokenStart;
  if (token.kind == Token::Kind::nul) {
    // A NUL byte ends no document: it is named for what it is.
    return corrupted(std::string(kNotJson) + "syntax error at " + jsonPosition(bytes, token.at) +
                     " - unexpected NUL byte");
  }

  // What was being read, and what would have fitted there.
  std::string_view context = "value";
  // These defaults serve a value that does not fit; the cases below replace what differs.
  std::string_view expected = "'[', '{', or a literal";
  switch (reading) {
    case Reading::value:
    case Reading::tooDeep:
      // A spoilt value says only what spoils it.
      if (token.kind == Token::Kind::fault) expected = {};
      // The empty text drops the "; expected" ending further down. tooDeep was answered above and
      // is listed to keep the switch complete.
      break;
    case Reading::objectKey:
      context = "object key";
      expected = "string literal";
      break;
    case Reading::objectSeparator:
      context = "object separator";
      expected = "':'";
      break;
    case Reading::objectEnd:
      context = "object";
      expected = "'}'";
      break;
    case Reading::arrayEnd:
      context = "array";
      expected = "']'";
      break;
    case Reading::documentEnd:
      // The context stays "value" here, as the text that fails comes after the document's one
      // value.
      expected = "end of input";
      break;
  }
  std::string description = std::string(kNotJson) + "syntax error at " +
                            jsonPosition(bytes, token.at) + " while parsing " +
                            std::string(context) + " - ";
  // A spoilt token is shown by quoting the text, a well-formed one in the wrong place by its name.
  // For [1 2] stopped at the 2 while reading arrayEnd, the message ends in: while parsing array -
  // unexpected number literal; expected ']'.
  if (token.kind == Token::Kind::fault) {
    description +=
        std::string(token.what) + "; last read: '" + lastRead(bytes, quoteFrom, token.at) + "'";
  } else {
    description += "unexpected " + std::string(token.what);
  }
  if (!expected.empty()) description += "; expected " + std::string(expected);
  return corrupted(std::move(description));
}

}  // namespace quillantra
