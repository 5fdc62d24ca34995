// SPDX-License-Identifier: MIT
#pragma once

// A JSON document as one flat array of nodes in document order, with all its text in one
// buffer: what the decoders read (through JsonReader), built without a heap node per value.
//
//   auto tree = parseJsonTree(bytes);           // json_text.h: checks UTF-8, then parses
//   if (!tree) return std::unexpected(std::move(tree).error());
//   JsonReader root(*tree);                      // json_reader.h
//
// Node 0 is the root. A container's children follow it, each child's subtree ending where
// its next sibling starts; every node knows its parent and its key or index there, so that
// the coding path of a value is found only when an error needs it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/decoding/decoding_error.h"

namespace quillantra {

class JsonTree {
 public:
  // The JSON types, numbers in three kinds: what fits a 64-bit integer keeps its exact value.
  enum class Type : std::uint8_t {
    null,
    boolean,
    integer,          // a negative integer that fits in 64 bits
    unsignedInteger,  // a non-negative integer that fits in 64 bits
    floating,         // any other number; one beyond a double's range is an infinity of its sign
    string,
    array,
    object,
  };

  static constexpr std::size_t kNoParent = std::numeric_limits<std::size_t>::max();

  // Where a string's decoded text lies in the tree's text.
  struct Span {
    std::size_t offset, length;
  };

  struct Node {
    Type type = Type::null;
    bool boolean = false;
    bool repeatedKeys = false;  // an object that has a key more than once
    std::size_t parent = kNoParent;
    std::size_t end = 0;                       // one past the last node of this subtree
    std::size_t index = 0;                     // the position in the parent array or object
    std::size_t keyOffset = 0, keyLength = 0;  // the key, for a member of an object
    union {
      Span text;  // a string
      std::int64_t integer;
      std::uint64_t unsignedInteger;
      double floating;
    };
    Node() : text{0, 0} {}
  };

  // The tree of `bytes`, which must be valid UTF-8 (parseJsonTree checks that first): one JSON
  // value (RFC 8259) and nothing after it but white space; a leading byte order mark is
  // skipped. Arrays and objects may nest `maxDepth` levels deep. Fails with dataCorrupted at
  // the root path, saying where (byte, line and column, from 1) and why, e.g. "The given data
  // was not valid JSON: syntax error at byte 10 (line 2, column 8) while parsing value -
  // invalid literal; last read: '"a": x'". Only allocation can throw.
  [[nodiscard]] static std::expected<JsonTree, DecodingError> parse(std::string_view bytes,
                                                                    std::size_t maxDepth);

  [[nodiscard]] const Node& node(std::size_t index) const { return nodes_[index]; }
  [[nodiscard]] std::size_t size() const { return nodes_.size(); }

  // The first child of a container (or its end when it has none), and the child after `child`.
  [[nodiscard]] static std::size_t firstChild(std::size_t index) { return index + 1; }
  [[nodiscard]] std::size_t nextSibling(std::size_t child) const { return nodes_[child].end; }

  [[nodiscard]] std::string_view key(std::size_t index) const {
    const Node& n = nodes_[index];
    return {text_.data() + n.keyOffset, n.keyLength};
  }
  [[nodiscard]] std::string_view string(std::size_t index) const {
    const Node& n = nodes_[index];
    return {text_.data() + n.text.offset, n.text.length};
  }

  // The member of object `index` named `key`: the last of them when it is repeated.
  [[nodiscard]] std::optional<std::size_t> member(std::size_t index, std::string_view key) const;

 private:
  class Parser;

  std::string text_;  // keys and strings, decoded
  std::vector<Node> nodes_;
};

}  // namespace quillantra
