// SPDX-License-Identifier: MIT
#pragma once

// A JSON document as one flat array of nodes in document order, with all its text in one
// buffer: what the decoders read (through JsonReader), built without a heap node per value.
//
//   auto tree = parseJsonTree(bytes);           // json_text.h; errors as parseJson gives them
//   if (!tree) return std::unexpected(std::move(tree).error());
//   JsonReader root(*tree);                      // json_reader.h
//
// Node 0 is the root. A container's children follow it, each child's subtree ending where
// its next sibling starts; every node knows its parent and its key or index there, so that
// the coding path of a value is found only when an error needs it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillantra {

class JsonTree {
 public:
  // The JSON types, with the three kinds of number nlohmann::json keeps apart, and the two
  // kinds of value a nlohmann::json can hold that no JSON text gives.
  enum class Type : std::uint8_t {
    null,
    boolean,
    integer,          // a negative integer that fits in 64 bits
    unsignedInteger,  // a non-negative integer that fits in 64 bits
    floating,
    string,
    array,
    object,
    binary,
    discarded,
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

  // The tree of a parsed nlohmann value (of an object's repeated keys it holds only one,
  // like the value). Only allocation can throw.
  [[nodiscard]] static JsonTree from(const nlohmann::json& value);

  // The tree of `bytes` when they are valid UTF-8 (checked before: not here) and a JSON text
  // that needs no error message: well-formed, no deeper than `maxDepth`, no number beyond a
  // double's range. Gives no value for anything else, without saying why. A leading UTF-8
  // byte order mark is skipped. Only allocation can throw.
  [[nodiscard]] static std::optional<JsonTree> parseWellFormed(std::string_view bytes,
                                                               std::size_t maxDepth);

  // The same document as a nlohmann value; of a key repeated in one object the last counts.
  [[nodiscard]] nlohmann::json toJson() const;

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
  class Builder;

  std::string text_;  // keys and strings, decoded
  std::vector<Node> nodes_;
};

}  // namespace quillantra
