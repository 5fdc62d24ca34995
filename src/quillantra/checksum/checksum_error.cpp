// SPDX-License-Identifier: MIT
#include "quillantra/checksum/checksum_error.h"

#include <cstdio>

#include "quillantra/base/internal/overloaded.h"

namespace quillantra {
namespace {

// A short, printable excerpt of a text that may hold anything: bytes outside printable ASCII
// as \xNN, cut after 60 bytes.
std::string excerpt(const std::string& text) {
  // Counts bytes read, not characters written: 60 control bytes become 240 characters between the
  // quotes.
  constexpr std::size_t kLimit = 60;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kLimit; ++i) {
    // Where char is signed, a byte such as 0xE9 would be negative and be passed to snprintf as a
    // sign-extended int, printing more than two digits.
    const auto c = static_cast<unsigned char>(text[i]);
    // Escaping the backslash as well keeps a literal \x in the text distinct from an escaped byte.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Room for the backslash, the x, two digits and the terminating null.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  out += '"';
  // Outside the closing quote, so the dots cannot be taken for part of the text; exactly 60 bytes
  // get none.
  if (text.size() > kLimit) out += "...";
  return out;
}

// The map iterates in order of name, so equal attributes give equal messages, such as "size=3,
// type=file".
std::string attributeList(const std::map<std::string, std::string>& attributes) {
  if (attributes.empty()) return "none";
  std::string out;
  for (const auto& [name, value] : attributes) {
    if (!out.empty()) out += ", ";
    out += name + "=" + value;
  }
  return out;
}

}  // namespace

// The generic lambda takes the kinds without a specific one, so a new alternative that has a path
// needs its own lambda here or it reports none.
std::optional<std::string> ChecksumError::path() const {
  return std::visit(Overloaded{
                        [](const CannotEnumerateFolder& e) -> std::optional<std::string> {
                          return e.folder.path();
                        },
                        [](const AttemptedChecksumOnSymbolicLink& e) -> std::optional<std::string> {
                          return e.url.path();
                        },
                        [](const CannotReadFileModificationDate& e) -> std::optional<std::string> {
                          return e.url.path();
                        },
                        [](const auto&) -> std::optional<std::string> { return std::nullopt; },
                    },
                    kind_);
}

// There is no generic lambda here, so a new alternative does not compile until it has a message.
// Literals are wrapped in std::string because std::visit needs one return type from all lambdas.
std::string ChecksumError::message() const {
  return std::visit(
      Overloaded{
          [](const CannotGetUTF8DataFromString& e) {
            return "cannot digest a text that is not valid UTF-8: " + excerpt(e.text);
          },
          [](const DataTooLarge& e) {
            return "too large to digest: " + std::to_string(e.length) +
                   " bytes, the limit is below " + std::to_string(e.max);
          },
          [](const CannotEnumerateFolder&) { return std::string("cannot list the folder"); },
          [](const AttemptedChecksumOnSymbolicLink&) {
            return std::string("is a symbolic link, which a plugin folder must not hold");
          },
          [](const CannotReadFileModificationDate& e) {
            return "has no modification date (attributes: " + attributeList(e.attributes) + ")";
          },
      },
      kind_);
}

std::string ChecksumError::describe() const {
  const auto where = path();
  return where ? *where + ": " + message() : message();
}

// Works for both alternatives because each has a describe() member.
std::string describe(const ChecksumFailure& failure) {
  return std::visit([](const auto& error) { return error.describe(); }, failure);
}

}  // namespace quillantra
