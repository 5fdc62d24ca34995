// SPDX-License-Identifier: MIT
#include "quillantra/host/note_file_error.h"

#include <cstdio>
#include <cstring>

namespace quillantra {
namespace {

// Names come from plugins and from the disk: control characters are shown escaped, so that a
// message never moves a terminal's cursor or splits a status line.
std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // as unsigned they are copied unchanged, which keeps UTF-8 names readable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // An escape takes five bytes with its ending null: byte 0x1b becomes \x1b.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += printable(name);
  }
  return out;
}

// Joins several lambdas into one callable, from which std::visit picks the overload for the
// alternative held. An alternative that no lambda accepts stops the build, so a new kind of error
// cannot be forgotten in describe().
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
// Lets the lambda types be deduced from the braces, as they have no names to write out.
template <class... F>
Visitor(F...) -> Visitor<F...>;

}  // namespace

std::string NoteFileError::describe() const {
  // The name is empty when the error is about a note still to be made, which has no file name yet.
  const std::string subject =
      name.empty() ? std::string("a new note") : "the note \"" + printable(name) + "\"";
  const std::string nothing = "; nothing was written";
  return std::visit(
      Visitor{
          [&](const FolderUnreadable& e) {
            return "the notes folder " + printable(folder) +
                   " cannot be read: " + std::strerror(e.errorNumber);
          },
          [&](const UnsafeName& e) { return subject + " cannot be written: " + e.reason + nothing; },
          [&](const NoSuchNote&) {
            return subject + " cannot be changed: no note of " + printable(folder) +
                   " has that name" + nothing;
          },
          [&](const SeveralNotes& e) {
            return subject + " cannot be changed: several notes have that name (" +
                   joined(e.fileNames) + ")" + nothing;
          },
          [&](const SymbolicLink& e) {
            return subject + " cannot be written: " + printable(e.fileName) +
                   " is a symbolic link" + nothing;
          },
          [&](const NotARegularFile& e) {
            return subject + " cannot be written: " + printable(e.fileName) +
                   " is not a regular file" + nothing;
          },
          [&](const Refused& e) { return subject + " cannot be changed: " + e.reason + nothing; },
          [&](const WriteFailed& e) {
            // The step's text decides the ending, so it must match the wording set where the error
            // is made. At this step the note is already in place, and saying that nothing was
            // written would be false.
            const bool written = e.step == "flushing the folder";
            return subject + " cannot be written: " + e.step + " failed: " +
                   std::strerror(e.errorNumber) +
                   (written ? "; the note was written but may not survive a crash" : nothing);
          },
      },
      kind);
}

}  // namespace quillantra
