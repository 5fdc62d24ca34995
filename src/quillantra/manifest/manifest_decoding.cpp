// SPDX-License-Identifier: MIT
#include "quillantra/manifest/manifest_decoding.h"

#include <exception>
#include <utility>
#include <vector>

#include "quillantra/decoding/json_text.h"
#include "quillantra/manifest/manifest_date.h"

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;
using Output = Manifest::Output;

template <typename T>
using Result = std::expected<T, ManifestError>;

// `"shwoFile" is not one of "notify", "showFile"`.
template <typename Enum, std::size_t N>
std::string notOneOf(std::string_view text, const Enum (&values)[N]) {
  std::string out = jsonQuoted(text) + " is not one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ", ";
    out += jsonQuoted(rawValue(values[i]));
  }
  return out;
}

Result<Selection> decodeSelection(const JsonReader& value) {
  static constexpr Selection kAll[] = {Selection::selected, Selection::all};
  auto text = value.stringView();
  if (!text) return std::unexpected(std::move(text).error());
  const auto selection = selectionFromRawValue(*text);
  if (!selection) return std::unexpected(value.dataCorrupted(notOneOf(*text, kAll)));
  return *selection;
}

Result<FileChangeCompletion> decodeCompletion(const JsonReader& value) {
  static constexpr FileChangeCompletion kAll[] = {
      FileChangeCompletion::notify, FileChangeCompletion::showFile,
      FileChangeCompletion::showFileInNewTab, FileChangeCompletion::showFileInNewWindow};
  auto text = value.stringView();
  if (!text) return std::unexpected(std::move(text).error());
  const auto completion = fileChangeCompletionFromRawValue(*text);
  if (!completion) return std::unexpected(value.dataCorrupted(notOneOf(*text, kAll)));
  return *completion;
}

// An array of raw texts; repeated values count once, order is not kept.
Result<Manifest::Input::Selections> decodeSelections(const JsonReader& value) {
  auto list = value.arrayOf<Selection, ManifestError>(decodeSelection);
  if (!list) return std::unexpected(std::move(list).error());
  return Manifest::Input::Selections(list->begin(), list->end());
}

Result<Manifest::Author> decodeAuthor(const JsonReader& value) {
  auto name = value.requiredString("name");
  if (!name) return std::unexpected(std::move(name).error());
  return Manifest::Author{std::move(*name)};
}

Result<Manifest::Input> decodeInput(const JsonReader& value) {
  auto notes = value.required("notes");
  if (!notes) return std::unexpected(std::move(notes).error());
  auto noteSelections = decodeSelections(*notes);
  if (!noteSelections) return std::unexpected(std::move(noteSelections).error());
  auto text = value.required("text");
  if (!text) return std::unexpected(std::move(text).error());
  auto textSelections = decodeSelections(*text);
  if (!textSelections) return std::unexpected(std::move(textSelections).error());
  return Manifest::Input(std::move(*noteSelections), std::move(*textSelections));
}

Result<std::optional<Output::File>> decodeFile(const JsonReader& value) {
  // "newFile" decides alone when present; only without it is "changeFile" looked at.
  auto newFile = value.optionalBool("newFile");
  if (!newFile) return std::unexpected(std::move(newFile).error());
  if (*newFile) {
    if (**newFile) return std::optional<Output::File>(Output::New{});
    return std::optional<Output::File>();
  }
  auto changeFile = value.optional("changeFile");
  if (!changeFile) return std::unexpected(std::move(changeFile).error());
  if (!*changeFile) return std::optional<Output::File>();
  auto filename = decodeFilename(**changeFile);
  if (!filename) return std::unexpected(std::move(filename).error());
  return std::optional<Output::File>(Output::Change{std::move(*filename)});
}

Result<Output> decodeOutput(const JsonReader& value) {
  auto file = decodeFile(value);
  if (!file) return std::unexpected(std::move(file).error());

  FileChangeCompletion completion = defaultFileChangeCompletion;
  auto onCompletion = value.optional("onCompletion");
  if (!onCompletion) return std::unexpected(std::move(onCompletion).error());
  if (*onCompletion) {
    auto read = decodeCompletion(**onCompletion);
    if (!read) return std::unexpected(std::move(read).error());
    completion = *read;
  }

  auto insertText = value.optionalBool("insertText");
  if (!insertText) return std::unexpected(std::move(insertText).error());
  const std::optional<Output::Text> text =
      insertText->value_or(false) ? std::optional(Output::Text::insert) : std::nullopt;

  return Output(std::move(*file), completion, text);
}

// The value of a required key read by `decode`.
template <typename Decode>
auto requiredValue(const JsonReader& object, std::string_view key, Decode&& decode)
    -> Result<typename std::invoke_result_t<Decode, const JsonReader&>::value_type> {
  auto value = object.required(key);
  if (!value) return std::unexpected(std::move(value).error());
  auto decoded = decode(*value);
  if (!decoded) return std::unexpected(ManifestError(std::move(decoded).error()));
  return std::move(*decoded);
}

Result<Manifest> decodeManifestObject(const JsonReader& root) {
  auto object = root.object();
  if (!object) return std::unexpected(std::move(object).error());
  auto name = object->requiredString("name");
  if (!name) return std::unexpected(std::move(name).error());
  auto title = object->requiredString("title");
  if (!title) return std::unexpected(std::move(title).error());
  auto description = object->requiredString("description");
  if (!description) return std::unexpected(std::move(description).error());
  auto version = requiredValue(*object, "version", decodeVersion);
  if (!version) return std::unexpected(std::move(version).error());
  auto releaseDate = requiredValue(*object, "releaseDate", decodeIsoDate);
  if (!releaseDate) return std::unexpected(std::move(releaseDate).error());
  auto appVersion = requiredValue(*object, "appVersion", decodeVersion);
  if (!appVersion) return std::unexpected(std::move(appVersion).error());
  auto authors = requiredValue(*object, "authors", [](const JsonReader& value) {
    return value.arrayOf<Manifest::Author, ManifestError>(decodeAuthor);
  });
  if (!authors) return std::unexpected(std::move(authors).error());
  auto input = requiredValue(*object, "input", decodeInput);
  if (!input) return std::unexpected(std::move(input).error());
  auto output = requiredValue(*object, "output", decodeOutput);
  if (!output) return std::unexpected(std::move(output).error());
  auto dependencies = requiredValue(*object, "dependencies", [](const JsonReader& value) {
    return value.arrayOf<std::string>([](const JsonReader& item) { return item.string(); });
  });
  if (!dependencies) return std::unexpected(std::move(dependencies).error());

  return Manifest(std::move(*name), std::move(*title), std::move(*description), *version,
                  *releaseDate, *appVersion, std::move(*authors), std::move(*input),
                  std::move(*output), std::move(*dependencies));
}

}  // namespace

ManifestError::ManifestError(DecodingError error)
    : cause_(std::move(error)), codingPath_(std::get<DecodingError>(cause_).codingPath) {}

ManifestError::ManifestError(Version::ParsingError error, CodingPath codingPath, std::string text)
    : cause_(std::move(error)), codingPath_(std::move(codingPath)), text_(std::move(text)) {}

ManifestError::ManifestError(Filename::DecodingError error, CodingPath codingPath)
    : cause_(error), codingPath_(std::move(codingPath)) {}

std::string ManifestError::describe() const {
  if (const auto* decoding = std::get_if<DecodingError>(&cause_)) return decoding->describe();
  std::string what;
  if (const auto* version = std::get_if<Version::ParsingError>(&cause_)) {
    what = version->describe();
  } else {
    what = quillantra::describe(std::get<Filename::DecodingError>(cause_));
  }
  if (text_) what += " (found " + jsonQuoted(*text_) + ")";
  const std::string path = codingPathString(codingPath_);
  return singleLine(path.empty() ? what : path + ": " + what);
}

std::expected<Version, ManifestError> decodeVersion(const JsonReader& value) {
  auto text = value.stringView();
  if (!text) return std::unexpected(std::move(text).error());
  auto version = Version::fromString(*text);
  if (!version) {
    return std::unexpected(
        ManifestError(std::move(version).error(), value.codingPath(), std::string(*text)));
  }
  return *version;
}

nlohmann::json encodeVersion(const Version& version) { return version.string(); }

std::expected<Filename, ManifestError> decodeFilename(const JsonReader& value) {
  auto text = value.string();
  if (!text) return std::unexpected(std::move(text).error());
  auto filename = Filename::decode(std::move(*text));
  if (!filename) return std::unexpected(ManifestError(filename.error(), value.codingPath()));
  return std::move(*filename);
}

std::expected<Manifest, ManifestError> decodeManifest(std::string_view bytes) {
  try {
    auto tree = parseJsonTree(bytes);
    if (!tree) return std::unexpected(std::move(tree).error());
    return decodeManifestObject(JsonReader(*tree));
  } catch (const std::exception& error) {
    // Only allocation can throw here; it must still not leave the library.
    return std::unexpected(
        DecodingError{DecodingError::Kind::dataCorrupted,
                      {},
                      std::string("The manifest could not be read: ") + error.what()});
  }
}

}  // namespace quillantra
