#include "quillantra/decoding/decoding_error.h"

namespace quillantra {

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

std::string DecodingError::describe() const {
  const std::string path = codingPathString(codingPath);
  return path.empty() ? debugDescription : path + ": " + debugDescription;
}

}  // namespace quillantra
