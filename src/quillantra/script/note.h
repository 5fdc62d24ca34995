#pragma once

#include <string>

namespace quillantra {

// One note handed to a script, as the host built it (texts in UTF-8).
struct Note {
  std::string path;
  std::string filename;
  std::string content;
  bool operator==(const Note&) const = default;
};

}  // namespace quillantra
