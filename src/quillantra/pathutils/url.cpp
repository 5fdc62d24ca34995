// SPDX-License-Identifier: MIT
#include "quillantra/pathutils/url.h"

#include <unistd.h>

#include <cctype>
#include <memory>

namespace quillantra {
namespace {

// Turns text and file system paths into Url values and derives new ones from them. Url::parse
// decodes the path of a file URL and absoluteString encodes it again, so the stored text of a file
// URL is plain path bytes. A trailing "/" in that text is the mark of a directory: path() hides
// it, and the derived names build on path(), while the appending methods work on the stored text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a "%" with two hex digits after it is an escape; another "%" is copied as it stands.
    // "%41" gives 4 * 16 + 1 = 65, which is "A", while "%4" and "%zz" stay unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool isUnreservedInPath(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
         c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
         c == '+' || c == ',' || c == ';' || c == '=' || c == ':' || c == '@';
}

std::string percentEncoded(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    // The range test comes first because isalnum depends on the locale and could accept bytes from
    // 0x80 up. The two UTF-8 bytes of "é" thus become "%C3%A9", and "%" itself becomes "%25",
    // which percentDecoded turns back.
    if (c < 0x80 && isUnreservedInPath(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string currentDirectory() {
  // With a null buffer getcwd allocates the result, which must be released with free, not delete.
  // When it fails, the root stands in for the directory.
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  return cwd ? std::string(cwd.get()) : std::string("/");
}

}  // namespace

std::string pathExtensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  // The last test covers a final dot, so "a." and ".." have no extension.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return std::string(name.substr(dot + 1));
}

std::string deletingPathExtension(std::string_view name) {
  const std::string extension = pathExtensionOf(name);
  if (extension.empty()) return std::string(name);
  // The extra 1 is the dot: "a.tar.gz" has 8 characters and "gz" 2, so the first 5 remain,
  // "a.tar".
  return std::string(name.substr(0, name.size() - extension.size() - 1));
}

std::optional<Url> Url::parse(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !std::isalpha(c))) {
      return std::nullopt;
    }
  }
  std::string scheme(text.substr(0, colon));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "file") return Url(false, std::string(text));
  std::string_view rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  return Url(true, percentDecoded(rest));
}

Url Url::fileURL(std::string_view path) {
  if (path.starts_with('/')) return Url(true, std::string(path));
  std::string base = currentDirectory();
  if (!base.ends_with('/')) base += '/';
  return Url(true, base + std::string(path));
}

bool Url::hasDirectoryPath() const { return isFile_ && text_.ends_with('/'); }

std::string Url::path() const {
  if (!isFile_) return {};
  // The size test keeps "/" from becoming an empty path.
  if (text_.size() > 1 && text_.ends_with('/')) return text_.substr(0, text_.size() - 1);
  return text_;
}

std::string Url::absoluteString() const {
  return isFile_ ? "file://" + percentEncoded(text_) : text_;
}

std::string Url::lastPathComponent() const {
  const std::string p = path();
  if (p == "/") return "/";
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Url::pathExtension() const { return pathExtensionOf(lastPathComponent()); }

Url Url::deletingLastPathComponent() const {
  const std::string p = path();
  if (!isFile_ || p == "/") return *this;
  const auto slash = p.rfind('/');
  // The slash itself is kept, which makes the result a directory path: "/a/b/" is first "/a/b",
  // then "/a/".
  return Url(true, p.substr(0, slash + 1));
}

Url Url::appendingPathComponent(std::string_view component) const {
  if (!isFile_) return *this;
  std::string p = text_;
  if (!p.ends_with('/')) p += '/';
  p += component;
  return Url(true, std::move(p));
}

Url Url::appendingPathExtension(std::string_view extension) const {
  if (!isFile_ || extension.empty()) return *this;
  // A directory's slash is taken off and put back behind the extension: "/a/b/" with "txt" gives
  // "/a/b.txt/". The root is left out, as its only slash must stay in front.
  const bool directory = hasDirectoryPath() && text_.size() > 1;
  std::string p = directory ? text_.substr(0, text_.size() - 1) : text_;
  p += '.';
  p += extension;
  if (directory) p += '/';
  return Url(true, std::move(p));
}

}  // namespace quillantra
