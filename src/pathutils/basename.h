#pragma once

#include <optional>
#include <string>

#include "pathutils/filename.h"
#include "quillantra/export.h"

namespace quillantra {

// A file name with its extension ("main" and "js"); the extension may be empty.
class QUILLANTRA_EXPORT Basename {
 public:
  Basename(Filename filename, std::string pathExtension)
      : filename_(std::move(filename)), pathExtension_(std::move(pathExtension)) {}
  [[nodiscard]] static std::optional<Basename> fromURL(const Url& url);

  [[nodiscard]] const Filename& filename() const { return filename_; }
  [[nodiscard]] const std::string& pathExtension() const { return pathExtension_; }
  // "main.js"; with an empty extension the file name alone.
  [[nodiscard]] std::string string() const;
  [[nodiscard]] std::string description() const { return "Basename(" + string() + ")"; }

  [[nodiscard]] Url url(const Url& base) const;
  [[nodiscard]] Url url(const Folder& base) const;
  [[nodiscard]] FileURL fileURL(const Folder& base) const;

  bool operator==(const Basename& other) const;

 private:
  Filename filename_;
  std::string pathExtension_;
};

}  // namespace quillantra

template <>
struct std::hash<quillantra::Basename> {
  std::size_t operator()(const quillantra::Basename& b) const noexcept;
};
