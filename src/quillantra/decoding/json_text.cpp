// SPDX-License-Identifier: MIT
#include "quillantra/decoding/json_text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <variant>
#include <vector>

namespace quillantra {
namespace {

using Json = nlohmann::json;

DecodingError corrupted(std::string description) {
  return DecodingError{DecodingError::Kind::dataCorrupted, {}, std::move(description)};
}

// Line and column (both from 1) of the byte at `offset` (from 0).
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view bytes, std::size_t offset) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, offset - lineStart + 1};
}

std::string position(std::string_view bytes, std::size_t offset) {
  const auto [line, column] = lineAndColumn(bytes, offset);
  return "byte " + std::to_string(offset + 1) + " (line " + std::to_string(line) + ", column " +
         std::to_string(column) + ")";
}

// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (no overlong
// forms, no surrogates, nothing above U+10FFFF).
std::optional<std::size_t> firstInvalidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // JSON text is mostly ASCII: skip it eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t chunk;
      std::memcpy(&chunk, s + i, 8);
      if (chunk & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + 1 >= n || s[i + 1] < low || s[i + 1] > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (i + k >= n || s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return std::nullopt;
}

// Offset of the opening bracket that first makes the nesting deeper than `limit`, scanning
// outside string literals. Exact on a syntactically valid prefix, which is what it is used on.
std::optional<std::size_t> firstTooDeep(std::string_view bytes, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// nlohmann's exception id for a number too large for a double.
constexpr int kNumberOverflow = 406;

// The offsets and signs of the number tokens (outside strings) whose value is too large for a
// double, in document order, with each token's index among all number tokens.
struct Overflow {
  std::size_t numberIndex;
  std::size_t offset;
  std::size_t length;
  bool negative;
};

std::vector<Overflow> overflowingNumbers(std::string_view bytes) {
  // strtod in the C locale: the number syntax must not depend on the user's locale.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  std::vector<Overflow> found;
  std::size_t numberIndex = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    std::size_t end = i + 1;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == '.' ||
            bytes[end] == 'e' || bytes[end] == 'E' || bytes[end] == '+' || bytes[end] == '-')) {
      ++end;
    }
    const std::string token(bytes.substr(i, end - i));
    if (std::isinf(::strtod_l(token.c_str(), nullptr, cLocale))) {
      found.push_back(Overflow{numberIndex, i, end - i, c == '-'});
    }
    ++numberIndex;
    i = end - 1;
  }
  return found;
}

// Checks syntax and nesting without building anything, so that a deep document is refused
// before a tree of it exists.
class Validator : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    errorPosition = position;
    errorMessage = error.what();
    overflow = error.id == kNumberOverflow;
    return false;
  }

  bool tooDeep = false;
  bool overflow = false;
  std::optional<std::size_t> errorPosition;  // nlohmann's count of bytes read, from 1
  std::string errorMessage;

 private:
  bool enter() {
    if (++depth_ > kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }
  std::size_t depth_ = 0;
};

// nlohmann's message without its "[json.exception.parse_error.101] parse error at line 2,
// column 8: " prefix, which repeats what we say ourselves.
std::string_view parserReason(std::string_view message) {
  const std::size_t column = message.find(", column ");
  if (column != std::string_view::npos) {
    const std::size_t colon = message.find(": ", column);
    if (colon != std::string_view::npos) return message.substr(colon + 2);
  }
  const std::size_t bracket = message.find("] ");
  if (bracket != std::string_view::npos) return message.substr(bracket + 2);
  return message;
}

// The parser quotes what it read last, up to the offending byte, which may be the first byte
// of a character of several: that character is completed from the document, and anything else
// that is not UTF-8 becomes U+FFFD, so that the message is always valid UTF-8.
std::string wholeCharacters(std::string text, std::string_view bytes, std::size_t offset) {
  if (offset < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[offset]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const auto bad = firstInvalidUtf8(text);
    if (length > 1 && bad && text[*bad] == bytes[offset] &&
        (*bad + 1 == text.size() || static_cast<unsigned char>(text[*bad + 1]) < 0x80 ||
         static_cast<unsigned char>(text[*bad + 1]) > 0xBF)) {
      text = text.substr(0, *bad + 1) + std::string(bytes.substr(offset + 1, length - 1)) +
             text.substr(*bad + 1);
    }
  }
  while (const auto bad = firstInvalidUtf8(text)) {
    text = text.substr(0, *bad) + "\xEF\xBF\xBD" + text.substr(*bad + 1);
  }
  return text;
}

DecodingError syntaxError(std::string_view bytes, std::size_t byteCount, std::string_view message) {
  // nlohmann counts the bytes it has read; the offending one is the last of them.
  const std::size_t offset = byteCount > 0 ? byteCount - 1 : 0;
  std::string_view reason = parserReason(message);
  // nlohmann's lexer takes a NUL byte between tokens for the end of the input; say what is
  // really there.
  if (offset < bytes.size() && bytes[offset] == '\0' &&
      reason.find("unexpected end of input") != std::string_view::npos) {
    return corrupted("The given data was not valid JSON: syntax error at " +
                     position(bytes, offset) + " - unexpected NUL byte");
  }
  constexpr std::string_view kSyntaxError = "syntax error ";
  if (reason.starts_with(kSyntaxError)) {
    reason.remove_prefix(kSyntaxError.size());
    return corrupted("The given data was not valid JSON: syntax error at " +
                     position(bytes, offset) + " " +
                     wholeCharacters(std::string(reason), bytes, offset));
  }
  return corrupted("The given data was not valid JSON: error at " + position(bytes, offset) + ": " +
                   wholeCharacters(std::string(reason), bytes, offset));
}

// The result of one parsing attempt: the document, an error, or the news that a number is too
// large for nlohmann to take, which a second attempt handles.
struct NumberOverflow {};
using Attempt = std::variant<Json, DecodingError, NumberOverflow>;

// Parses `text` (of the same length as `bytes`, which positions in messages refer to). Each
// number token listed in `overflows` has been replaced in `text` by a 0 and becomes an infinity
// of its sign in the document.
Attempt parseAttempt(std::string_view bytes, std::string_view text,
                     const std::vector<Overflow>& overflows) {
  try {
    // The byte scan is cheap and exact on a valid prefix, so a document that it finds no
    // deeper than the limit never takes the parser deeper. Only when it finds the limit passed
    // does the (slower) validating pass run, to tell a deep document from a syntax error
    // before any tree of it exists.
    if (firstTooDeep(text, kMaxJsonDepth)) {
      Validator validator;
      const bool valid = Json::sax_parse(text.begin(), text.end(), &validator,
                                         nlohmann::detail::input_format_t::json, /*strict=*/true);
      if (validator.tooDeep) {
        const std::size_t offset = firstTooDeep(text, kMaxJsonDepth).value_or(0);
        return corrupted("The given data was not valid JSON: arrays and objects nest deeper than " +
                         std::to_string(kMaxJsonDepth) + " levels at " + position(bytes, offset));
      }
      if (validator.overflow) return NumberOverflow{};
      if (!valid) {
        return syntaxError(bytes, validator.errorPosition.value_or(0), validator.errorMessage);
      }
    }
    Json document;
    if (overflows.empty()) {
      document = Json::parse(text.begin(), text.end());
    } else {
      std::size_t numberIndex = 0;
      std::size_t next = 0;
      document =
          Json::parse(text.begin(), text.end(), [&](int, Json::parse_event_t event, Json& parsed) {
            if (event == Json::parse_event_t::value && parsed.is_number()) {
              if (next < overflows.size() && overflows[next].numberIndex == numberIndex) {
                const double infinity = std::numeric_limits<double>::infinity();
                parsed = overflows[next].negative ? -infinity : infinity;
                ++next;
              }
              ++numberIndex;
            }
            return true;
          });
    }
    // nlohmann's lexer takes a NUL byte between tokens for the end of the input, so a valid
    // value followed by a NUL and anything at all would pass; inside a string it is refused.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
      return corrupted("The given data was not valid JSON: syntax error at " +
                       position(bytes, nul) + " - unexpected NUL byte");
    }
    return document;
  } catch (const Json::parse_error& error) {
    return syntaxError(bytes, error.byte, error.what());
  } catch (const Json::out_of_range& error) {
    if (error.id == kNumberOverflow) return NumberOverflow{};
    return corrupted(std::string("The given data could not be read as JSON: ") + error.what());
  } catch (const std::exception& error) {
    return corrupted(std::string("The given data could not be read as JSON: ") + error.what());
  } catch (...) {
    return corrupted("The given data could not be read as JSON");
  }
}

std::optional<DecodingError> invalidUtf8(std::string_view bytes) {
  const auto bad = firstInvalidUtf8(bytes);
  if (!bad) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(bytes[*bad]);
  const std::string hex{kHex[byte >> 4], kHex[byte & 0xF]};
  return corrupted("The given data was not valid UTF-8: invalid byte 0x" + hex + " at " +
                   position(bytes, *bad));
}

// The tree of well-formed text, or none (also when memory runs out: the full parse then fails
// the same way and says so).
std::optional<JsonTree> wellFormedTree(std::string_view bytes) {
  try {
    return JsonTree::parseWellFormed(bytes, kMaxJsonDepth);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// nlohmann's parser, for the text that the direct parser gave up on: it finds the error and
// words it, or reads what the direct parser leaves to it (numbers too large for a double).
std::expected<Json, DecodingError> fullParse(std::string_view bytes) {
  Attempt attempt = parseAttempt(bytes, bytes, {});
  std::vector<Overflow> overflows;
  if (std::holds_alternative<NumberOverflow>(attempt)) {
    // RFC 8259 lets a document hold numbers of any size. Such a number is read as an infinity
    // of its sign, so that it stops nothing where it is ignored; a reader that takes numbers
    // sees it for what it is.
    overflows = overflowingNumbers(bytes);
    std::string text(bytes);
    for (const Overflow& o : overflows) {
      text[o.offset] = '0';
      std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(o.offset + 1), o.length - 1, ' ');
    }
    attempt = overflows.empty() ? Attempt{NumberOverflow{}} : parseAttempt(bytes, text, overflows);
    if (std::holds_alternative<NumberOverflow>(attempt)) {
      const std::size_t offset = overflows.empty() ? 0 : overflows.front().offset;
      return std::unexpected(corrupted("The given data was not valid JSON: the number at " +
                                       position(bytes, offset) + " is too large to read"));
    }
  }
  if (auto* error = std::get_if<DecodingError>(&attempt)) {
    // A message that quotes the text around a replaced number quotes the number itself.
    for (const Overflow& o : overflows) {
      std::string placeholder(o.length, ' ');
      placeholder.front() = '0';
      const std::size_t at = error->debugDescription.find(placeholder);
      if (at != std::string::npos) {
        // Of the same length: copied over in place.
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(o.offset), o.length,
                    error->debugDescription.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    return std::unexpected(std::move(*error));
  }
  return std::get<Json>(std::move(attempt));
}

}  // namespace

std::expected<Json, DecodingError> parseJson(std::string_view bytes) {
  if (auto error = invalidUtf8(bytes)) return std::unexpected(std::move(*error));
  if (auto tree = wellFormedTree(bytes)) {
    try {
      return tree->toJson();
    } catch (const std::bad_alloc&) {
      // As above: the full parse words it.
    }
  }
  return fullParse(bytes);
}

std::expected<JsonTree, DecodingError> parseJsonTree(std::string_view bytes) {
  if (auto error = invalidUtf8(bytes)) return std::unexpected(std::move(*error));
  if (auto tree = wellFormedTree(bytes)) return std::move(*tree);
  auto json = fullParse(bytes);
  if (!json) return std::unexpected(std::move(json).error());
  try {
    return JsonTree::from(*json);
  } catch (const std::exception& error) {
    return std::unexpected(
        corrupted(std::string("The given data could not be read as JSON: ") + error.what()));
  }
}

std::string dumpJson(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string dumpJson(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonQuoted(std::string_view text) { return dumpJson(Json(std::string(text))); }

}  // namespace quillantra
