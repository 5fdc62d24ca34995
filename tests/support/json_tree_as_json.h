// SPDX-License-Identifier: MIT
#pragma once

// A parsed JsonTree as a nlohmann value, so that tests can compare what our parser reads with
// what nlohmann's own parser reads: an independent reading of the same text. Header-only; any
// test program or fuzz target can include it.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "quillantra/decoding/internal/json_tree.h"

namespace quillantra {

// The value at `index` and everything in it; of a repeated key the last value counts. An
// infinity (a number beyond a double's range) becomes null, as nlohmann writes it.
inline nlohmann::json jsonTreeAsJson(const JsonTree& tree, std::size_t index = 0) {
  const JsonTree::Node& node = tree.node(index);
  switch (node.type) {
    case JsonTree::Type::null:
      return nullptr;
    case JsonTree::Type::boolean:
      return node.boolean;
    case JsonTree::Type::integer:
      return node.integer;
    case JsonTree::Type::unsignedInteger:
      return node.unsignedInteger;
    case JsonTree::Type::floating:
      return node.floating;
    case JsonTree::Type::string:
      return std::string(tree.string(index));
    case JsonTree::Type::array:
    case JsonTree::Type::object: {
      const bool array = node.type == JsonTree::Type::array;
      nlohmann::json out = array ? nlohmann::json::array() : nlohmann::json::object();
      for (std::size_t child = JsonTree::firstChild(index); child < node.end;
           child = tree.nextSibling(child)) {
        if (array) {
          out.push_back(jsonTreeAsJson(tree, child));
        } else {
          out[std::string(tree.key(child))] = jsonTreeAsJson(tree, child);
        }
      }
      return out;
    }
  }
  return nullptr;
}

}  // namespace quillantra
