// SPDX-License-Identifier: MIT
#include "quillantra/decoding/internal/json_tree.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "quillantra/decoding/internal/json_parse_failure.h"

namespace quillantra {

// Reads JSON into the tree in one pass. It works in place on the tree's copy of the text: a
// string's decoded bytes are never longer than its escaped form, so each string is decoded
// over its own bytes and most strings, having no escapes, are not moved at all. Where the
// text stops being JSON it notes what it was reading and where (JsonParseFailure), and
// returns; the message is worked out from the original text afterwards.
class JsonTree::Parser {
 public:
  using Reading = JsonParseFailure::Reading;

  Parser(JsonTree& tree, std::size_t maxDepth)
      : tree_(tree),
        begin_(tree.text_.data()),
        p_(begin_),
        end_(begin_ + tree.text_.size()),
        maxDepth_(maxDepth),
        lastToken_(begin_) {}

  bool parse() {
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF &&
        static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF) {
      p_ += 3;
    }
    if (!parseValue(kNoParent, 0, 0, 0, 0)) return false;
    skipSpace();
    return p_ == end_ || fail(Reading::documentEnd, p_);
  }

  // Why parse() gave false.
  [[nodiscard]] const JsonParseFailure& failure() const { return failure_; }

 private:
  // Notes what was being read when the text at `at` did not fit; always false.
  bool fail(Reading reading, const char* at) {
    failure_ = JsonParseFailure{reading, offset(at), offset(lastToken_)};
    return false;
  }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  std::size_t offset(const char* at) const { return static_cast<std::size_t>(at - begin_); }

  // At a container's opening bracket: steps past it, and past `close` too when the container
  // is empty. False when it is one level too deep.
  bool open(char close, std::size_t depth, bool& empty) {
    if (depth > maxDepth_) return fail(Reading::tooDeep, p_);
    ++p_;
    skipSpace();
    empty = p_ != end_ && *p_ == close;
    if (empty) ++p_;
    return true;
  }

  // After a member or element: a "," (more follow) or `close` (the container ends).
  enum class After { more, end, error };
  After separator(char close) {
    skipSpace();
    if (p_ == end_ || (*p_ != ',' && *p_ != close)) {
      fail(close == '}' ? Reading::objectEnd : Reading::arrayEnd, p_);
      return After::error;
    }
    return *p_++ == ',' ? After::more : After::end;
  }

  // Appends the node of the value at p_ and of everything in it.
  bool parseValue(std::size_t parent, std::size_t index, std::size_t keyOffset,
                  std::size_t keyLength, std::size_t depth) {
    skipSpace();
    if (p_ == end_) return fail(Reading::value, p_);
    const char* const start = p_;
    const std::size_t at = tree_.nodes_.size();
    {
      Node& node = tree_.nodes_.emplace_back();
      node.parent = parent;
      node.index = index;
      node.keyOffset = keyOffset;
      node.keyLength = keyLength;
    }
    bool ok = false;
    switch (*p_) {
      case '{':
        tree_.nodes_[at].type = Type::object;
        ok = parseObject(at, depth + 1);
        break;
      case '[':
        tree_.nodes_[at].type = Type::array;
        ok = parseArray(at, depth + 1);
        break;
      case '"': {
        std::size_t start = 0;
        std::size_t length = 0;
        ok = parseString(start, length);
        Node& node = tree_.nodes_[at];
        node.type = Type::string;
        node.text = {start, length};
        break;
      }
      case 't':
        tree_.nodes_[at].type = Type::boolean;
        tree_.nodes_[at].boolean = true;
        ok = literal("true");
        break;
      case 'f':
        tree_.nodes_[at].type = Type::boolean;
        ok = literal("false");
        break;
      case 'n':
        ok = literal("null");
        break;
      default:
        ok = parseNumber(tree_.nodes_[at]);
        break;
    }
    tree_.nodes_[at].end = tree_.nodes_.size();
    // A container notes its own faults; a scalar that does not read is a fault of the value.
    if (!ok && *start != '{' && *start != '[') return fail(Reading::value, start);
    return ok;
  }

  bool parseObject(std::size_t at, std::size_t depth) {
    bool empty = false;
    if (!open('}', depth, empty)) return false;
    if (empty) return true;
    // Whether the object repeats a key. For its first kFewKeys keys, a bit per length and
    // first byte of the keys so far: only a key whose bit is taken is compared with the others.
    // Past that, a set of the keys, so that an object of very many keys costs no more than
    // linear time (comparing each with all before it would take a manifest of a hundred
    // thousand keys tens of seconds).
    constexpr std::size_t kFewKeys = 16;
    std::uint64_t seen = 0;
    std::unordered_set<std::string_view> keys;
    for (std::size_t index = 0;; ++index) {
      skipSpace();
      const char* const keyStart = p_;
      std::size_t keyOffset = 0;
      std::size_t keyLength = 0;
      if (p_ == end_ || *p_ != '"' || !parseString(keyOffset, keyLength)) {
        return fail(Reading::objectKey, keyStart);
      }
      const std::string_view key(begin_ + keyOffset, keyLength);
      if (tree_.nodes_[at].repeatedKeys) {
        // Known already.
      } else if (index < kFewKeys) {
        const unsigned char first = keyLength > 0 ? static_cast<unsigned char>(key[0]) : 0;
        const std::uint64_t bit = std::uint64_t{1} << ((keyLength * 31 + first) & 63);
        if ((seen & bit) != 0) {
          for (std::size_t child = firstChild(at); child < tree_.nodes_.size();
               child = tree_.nodes_[child].end) {
            const Node& other = tree_.nodes_[child];
            if (std::string_view(begin_ + other.keyOffset, other.keyLength) == key) {
              tree_.nodes_[at].repeatedKeys = true;
              break;
            }
          }
        }
        seen |= bit;
      } else {
        if (keys.empty()) {
          for (std::size_t child = firstChild(at); child < tree_.nodes_.size();
               child = tree_.nodes_[child].end) {
            const Node& other = tree_.nodes_[child];
            keys.insert(std::string_view(begin_ + other.keyOffset, other.keyLength));
          }
        }
        if (!keys.insert(key).second) tree_.nodes_[at].repeatedKeys = true;
      }
      skipSpace();
      if (p_ == end_ || *p_ != ':') return fail(Reading::objectSeparator, p_);
      ++p_;
      if (!parseValue(at, index, keyOffset, keyLength, depth)) return false;
      const After after = separator('}');
      if (after != After::more) return after == After::end;
    }
  }

  bool parseArray(std::size_t at, std::size_t depth) {
    bool empty = false;
    if (!open(']', depth, empty)) return false;
    if (empty) return true;
    for (std::size_t index = 0;; ++index) {
      if (!parseValue(at, index, 0, 0, depth)) return false;
      const After after = separator(']');
      if (after != After::more) return after == After::end;
    }
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(std::uint32_t& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigit(p_[i]);
      if (digit < 0) return false;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    p_ += 4;
    return true;
  }

  static char* putUtf8(char* out, std::uint32_t c) {
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  }

  static bool plain(char c) {
    return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
  }

  // At the opening quote; the decoded text is left at [start, start + length). The UTF-8 of
  // the whole text was checked before, so only escapes and control characters need looking at.
  bool parseString(std::size_t& start, std::size_t& length) {
    lastToken_ = p_;
    ++p_;
    char* const first = p_;
    char* out = p_;  // never ahead of p_: an escape is longer than what it stands for
    for (;;) {
      char* const run = p_;
      while (p_ != end_ && plain(*p_)) ++p_;
      if (out != run) std::memmove(out, run, static_cast<std::size_t>(p_ - run));
      out += p_ - run;
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') {
        ++p_;
        start = offset(first);
        length = static_cast<std::size_t>(out - first);
        return true;
      }
      ++p_;  // the backslash
      if (p_ == end_) return false;
      const char escaped = *p_++;
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          *out++ = escaped;
          break;
        case 'b':
          *out++ = '\b';
          break;
        case 'f':
          *out++ = '\f';
          break;
        case 'n':
          *out++ = '\n';
          break;
        case 'r':
          *out++ = '\r';
          break;
        case 't':
          *out++ = '\t';
          break;
        case 'u': {
          std::uint32_t c = 0;
          if (!hex4(c)) return false;
          if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a lone trail surrogate
          if (c >= 0xD800 && c <= 0xDBFF) {
            std::uint32_t trail = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(trail) || trail < 0xDC00 || trail > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (trail - 0xDC00);
          }
          out = putUtf8(out, c);
          break;
        }
        default:
          return false;
      }
    }
  }

  // RFC 8259 numbers: integers that fit become signed (negative) or unsigned values, the
  // rest doubles. RFC 8259 lets a document hold numbers of any size: one beyond a double's
  // range is an infinity of its sign, so that it stops nothing where it is ignored, and a
  // reader that takes numbers sees it for what it is.
  bool parseNumber(Node& node) {
    if (*p_ != '-' && (*p_ < '0' || *p_ > '9')) return false;  // not a number at all
    lastToken_ = p_;
    const char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return false;
    }
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      const char* digits = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == digits) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const char* digits = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == digits) return false;
    }
    const char* last = p_;
    if (integral) {
      if (*start == '-') {
        std::int64_t value = 0;
        const auto result = std::from_chars(start, last, value);
        if (result.ec == std::errc{} && result.ptr == last) {
          node.type = Type::integer;
          node.integer = value;
          return true;
        }
      } else {
        std::uint64_t value = 0;
        const auto result = std::from_chars(start, last, value);
        if (result.ec == std::errc{} && result.ptr == last) {
          node.type = Type::unsignedInteger;
          node.unsignedInteger = value;
          return true;
        }
      }
    }
    double value = 0;
    const auto result = std::from_chars(start, last, value);
    if (result.ptr != last) return false;
    if (result.ec == std::errc::result_out_of_range) {
      value = outOfRange(std::string(start, last));
    } else if (result.ec != std::errc{}) {
      return false;
    }
    node.type = Type::floating;
    node.floating = value;
    return true;
  }

  // What strtod makes of a number too large or too small for from_chars: an infinity of its
  // sign, zero or the nearest subnormal. In the C locale, so that the user's does not change
  // the number syntax.
  static double outOfRange(const std::string& number) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    return ::strtod_l(number.c_str(), nullptr, cLocale);
  }

  JsonTree& tree_;
  char* const begin_;
  char* p_;
  char* const end_;
  std::size_t maxDepth_;
  const char* lastToken_;  // where the last string or number began
  JsonParseFailure failure_;
};

std::expected<JsonTree, DecodingError> JsonTree::parse(std::string_view bytes,
                                                       std::size_t maxDepth) {
  JsonTree tree;
  tree.text_.assign(bytes);
  // Roughly one value per dozen bytes of a typical document, so most trees allocate once.
  tree.nodes_.reserve(std::min<std::size_t>(bytes.size() / 12 + 4, 4096));
  Parser parser(tree, maxDepth);
  if (!parser.parse()) return std::unexpected(parser.failure().error(bytes, maxDepth));
  return tree;
}

std::optional<std::size_t> JsonTree::member(std::size_t index, std::string_view key) const {
  std::optional<std::size_t> found;
  const std::size_t end = nodes_[index].end;
  for (std::size_t child = firstChild(index); child < end; child = nextSibling(child)) {
    // Length and first byte tell most keys apart without a call to compare the rest.
    const Node& n = nodes_[child];
    if (n.keyLength == key.size() &&
        (key.empty() || (text_[n.keyOffset] == key[0] && this->key(child) == key))) {
      if (!nodes_[index].repeatedKeys) return child;
      found = child;  // the last of a repeated key counts
    }
  }
  return found;
}

}  // namespace quillantra
