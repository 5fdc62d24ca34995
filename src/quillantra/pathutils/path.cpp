// SPDX-License-Identifier: MIT
#include "quillantra/pathutils/path.h"

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

// Filename -----------------------------------------------------------------------------------

std::optional<Filename> Filename::from(std::string name) {
  auto value = ContentfulString::from(std::move(name));
  if (!value) return std::nullopt;
  return Filename(std::move(*value));
}

std::string filenamePathComponent(const Url& url) {
  // Only the last extension goes, so "archive.tar.gz" gives "archive.tar". Normalizing makes a
  // name spelled with a combining accent come out in the same bytes as its composed form.
  return nfc(deletingPathExtension(url.lastPathComponent()));
}

std::optional<Filename> Filename::fromURL(const Url& url) {
  std::string name = filenamePathComponent(url);
  // The root's last component is "/" itself, which from() would accept as a non-empty name. The
  // test sits here and not in from(), so decode() still takes "/".
  if (name == "/") return std::nullopt;
  return from(std::move(name));
}

std::expected<Filename, Filename::DecodingError> Filename::decode(std::string name) {
  auto filename = from(std::move(name));
  if (!filename) return std::unexpected(DecodingError::emptyFilename);
  return std::move(*filename);
}

Url Filename::url(const Url& base, std::string_view pathExtension) const {
  // The name goes in first as one component, then the extension is added to it. An empty extension
  // is passed on as well and must leave the URL as it is: "a" in /tmp/x/ gives /tmp/x/a.
  return base.appendingPathComponent(string()).appendingPathExtension(pathExtension);
}

Url Filename::url(const Folder& base, std::string_view pathExtension) const {
  return url(base.url(), pathExtension);
}

FileURL Filename::fileURL(const Folder& base, std::string pathExtension) const {
  return FileURL(base, Basename(*this, std::move(pathExtension)));
}

Filename operator+(const Filename& lhs, std::string_view rhs) {
  // The left side is never empty, so the sum can go to the constructor without a check.
  return Filename(lhs.value() + rhs);
}

std::string describe(Filename::DecodingError error) {
  switch (error) {
    case Filename::DecodingError::emptyFilename:
      return "emptyFilename: a file name must not be empty";
  }
  // Reached only by a value outside the enumerators, and keeps the function from ending without a
  // result.
  return "unknown file name error";
}

// Basename -----------------------------------------------------------------------------------

std::optional<Basename> Basename::fromURL(const Url& url) {
  // The file name alone decides whether there is a value. A missing extension is fine, as in
  // "README".
  auto filename = Filename::fromURL(url);
  if (!filename) return std::nullopt;
  return Basename(std::move(*filename), url.pathExtension());
}

std::string Basename::string() const {
  // Without this case "README" would come out as "README.".
  if (pathExtension_.empty()) return filename_.string();
  return filename_.string() + "." + pathExtension_;
}

Url Basename::url(const Url& base) const { return filename_.url(base, pathExtension_); }
Url Basename::url(const Folder& base) const { return url(base.url()); }
FileURL Basename::fileURL(const Folder& base) const { return FileURL(base, *this); }

bool Basename::operator==(const Basename& other) const {
  return filename_ == other.filename_ && textEquals(pathExtension_, other.pathExtension_);
}

// Folder -------------------------------------------------------------------------------------

std::optional<Folder> Folder::fromURL(Url url) {
  // A file URL without the trailing slash is refused here, not repaired; atPath() is the one that
  // adds it.
  if (!url.isFileURL() || !url.hasDirectoryPath()) return std::nullopt;
  return Folder(std::move(url));
}

Folder Folder::atPath(std::string_view path) {
  // An empty path means the current directory and becomes "./" after the next step.
  std::string p(path.empty() ? "." : path);
  // Equality compares the URL strings, so the slash must be there before the URL is built:
  // "/tmp/x" and "/tmp/x/" then give equal folders.
  if (!p.ends_with('/')) p += '/';
  return Folder(Url::fileURL(p));
}

FileURL Folder::fileURL(const Basename& basename) const { return FileURL(*this, basename); }

FileURL Folder::fileURL(const Filename& filename, std::string pathExtension) const {
  return FileURL(*this, Basename(filename, std::move(pathExtension)));
}

// FileURL ------------------------------------------------------------------------------------

std::optional<FileURL> FileURL::from(const Url& url) {
  if (!url.isFileURL() || url.hasDirectoryPath()) return std::nullopt;
  auto filename = Filename::fromURL(url);
  if (!filename) return std::nullopt;
  std::string extension = url.pathExtension();
  auto folder = Folder::fromURL(url.deletingLastPathComponent());
  if (!folder) return std::nullopt;
  return FileURL(std::move(*folder), Basename(std::move(*filename), std::move(extension)));
}

// Built anew on each call, through Basename::url and then Filename::url; path() pays for the same
// work.
Url FileURL::url() const { return basename_.url(folder_); }

FileURL operator+(const Folder& folder, const Filename& filename) {
  return FileURL(folder, Basename(filename, ""));
}

FileURL operator+(const Folder& folder, const Basename& basename) {
  return FileURL(folder, basename);
}

}  // namespace quillantra

std::size_t std::hash<quillantra::Basename>::operator()(
    const quillantra::Basename& b) const noexcept {
  const std::size_t h = std::hash<quillantra::Filename>{}(b.filename());
  // Mixing in shifted copies of h keeps the two parts from cancelling: a plain XOR would give 0
  // for any name equal to its extension, such as "a.a". Both parts are hashed as Unicode text, in
  // line with ==.
  return h ^ (quillantra::textHash(b.pathExtension()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}
