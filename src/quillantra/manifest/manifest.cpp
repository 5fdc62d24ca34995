// SPDX-License-Identifier: MIT
#include "quillantra/manifest/manifest.h"

#include <algorithm>

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

// Compares and builds manifest values and translates the two enums to and from their manifest
// texts. Whole-manifest equality reaches this operator through the comparison of the author lists.
// The decoders call the two functions that take a raw text, and their error messages list the
// accepted texts through rawValue, so both directions must know the same spellings.
bool Manifest::Author::operator==(const Author& other) const {
  return textEquals(name, other.name);
}

Manifest::Manifest(std::string name, std::string title, std::string description, Version version,
                   Date releaseDate, Version appVersion, std::vector<Author> authors, Input input,
                   Output output, std::vector<std::string> dependencies)
    : name_(std::move(name)),
      title_(std::move(title)),
      description_(std::move(description)),
      version_(version),
      releaseDate_(releaseDate),
      appVersion_(appVersion),
      authors_(std::move(authors)),
      input_(std::move(input)),
      output_(std::move(output)),
      dependencies_(std::move(dependencies)) {}

// Written out by hand because the default would compare texts byte by byte, so a new field must be
// added to the chain below. Order counts in the lists: dependencies "a", "b" differ from "b", "a".
bool Manifest::operator==(const Manifest& other) const {
  const auto textsEqual = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Passing both end iterators makes lists of different lengths unequal instead of reading past
    // the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return textEquals(x, y); });
  };
  return textEquals(name_, other.name_) && textEquals(title_, other.title_) &&
         textEquals(description_, other.description_) && version_ == other.version_ &&
         releaseDate_ == other.releaseDate_ && appVersion_ == other.appVersion_ &&
         authors_ == other.authors_ && input_ == other.input_ && output_ == other.output_ &&
         textsEqual(dependencies_, other.dependencies_);
}

std::string_view rawValue(Manifest::Input::Selection selection) {
  switch (selection) {
    case Manifest::Input::Selection::selected:
      return "selected";
    case Manifest::Input::Selection::all:
      return "all";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "";
}

// Repeats the spellings of rawValue above, so a new selection has to be added in both places.
std::optional<Manifest::Input::Selection> selectionFromRawValue(std::string_view raw) {
  if (raw == "selected") return Manifest::Input::Selection::selected;
  if (raw == "all") return Manifest::Input::Selection::all;
  return std::nullopt;
}

std::string_view rawValue(FileChangeCompletion completion) {
  switch (completion) {
    case FileChangeCompletion::notify:
      return "notify";
    case FileChangeCompletion::showFile:
      return "showFile";
    case FileChangeCompletion::showFileInNewTab:
      return "showFileInNewTab";
    case FileChangeCompletion::showFileInNewWindow:
      return "showFileInNewWindow";
  }
  return "";
}

std::optional<FileChangeCompletion> fileChangeCompletionFromRawValue(std::string_view raw) {
  // An enumerator left out of this list could be written by rawValue but not read back.
  for (auto c : {FileChangeCompletion::notify, FileChangeCompletion::showFile,
                 FileChangeCompletion::showFileInNewTab, FileChangeCompletion::showFileInNewWindow}) {
    // Compares the whole text, so "showFileInNewTab" passes over showFile and matches at the third
    // entry.
    if (rawValue(c) == raw) return c;
  }
  return std::nullopt;
}

}  // namespace quillantra
