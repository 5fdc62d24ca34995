// SPDX-License-Identifier: MIT
#include "quillantra/manifest/internal/manifest_decoding.h"

#include <exception>
#include <utility>
#include <vector>

#include "quillantra/base/internal/try.h"
#include "quillantra/decoding/internal/json_text.h"
#include "quillantra/manifest/internal/manifest_date.h"

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;
using Output = Manifest::Output;

// What the decoders below return: the decoded part or a ManifestError. They nest as the document
// does, from decodeManifestObject through the input and output objects down to single texts, and
// QUILLANTRA_TRY hands the first failure straight up. A DecodingError from the JSON reader turns
// into a ManifestError on the way, so callers see one error type.
template <typename T>
using Result = std::expected<T, ManifestError>;

// `"shwoFile" is not one of "notify", "showFile"`.
template <typename Enum, std::size_t N>
std::string notOneOf(std::string_view text, const Enum (&values)[N]) {
  // Quotes the refused text and takes the choices from rawValue, so the message shows the
  // spellings a manifest must use.
  std::string out = jsonQuoted(text) + " is not one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ", ";
    out += jsonQuoted(rawValue(values[i]));
  }
  return out;
}

Result<Selection> decodeSelection(const JsonReader& value) {
  // Serves the error message only; selectionFromRawValue decides what is accepted. A new selection
  // must be added here too, or the message will not offer it.
  static constexpr Selection kAll[] = {Selection::selected, Selection::all};
  const std::string_view text = QUILLANTRA_TRY(value.stringView());
  const auto selection = selectionFromRawValue(text);
  if (!selection) return std::unexpected(value.dataCorrupted(notOneOf(text, kAll)));
  return *selection;
}

Result<FileChangeCompletion> decodeCompletion(const JsonReader& value) {
  // Listed for the message only, as in decodeSelection.
  static constexpr FileChangeCompletion kAll[] = {
      FileChangeCompletion::notify, FileChangeCompletion::showFile,
      FileChangeCompletion::showFileInNewTab, FileChangeCompletion::showFileInNewWindow};
  const std::string_view text = QUILLANTRA_TRY(value.stringView());
  const auto completion = fileChangeCompletionFromRawValue(text);
  if (!completion) return std::unexpected(value.dataCorrupted(notOneOf(text, kAll)));
  return *completion;
}

// An array of raw texts; repeated values count once, order is not kept.
Result<Manifest::Input::Selections> decodeSelections(const JsonReader& value) {
  const auto list = QUILLANTRA_TRY(value.arrayOf<Selection, ManifestError>(decodeSelection));
  // Building the set drops repeats: "all", "selected", "all" gives the two selections once each.
  return Manifest::Input::Selections(list.begin(), list.end());
}

Result<Manifest::Author> decodeAuthor(const JsonReader& value) {
  return Manifest::Author{QUILLANTRA_TRY(value.requiredString("name"))};
}

// Both keys are required; a manifest asks for nothing with an empty array, not by leaving the key
// out.
Result<Manifest::Input> decodeInput(const JsonReader& value) {
  auto notes = QUILLANTRA_TRY(decodeSelections(QUILLANTRA_TRY(value.required("notes"))));
  auto text = QUILLANTRA_TRY(decodeSelections(QUILLANTRA_TRY(value.required("text"))));
  return Manifest::Input(std::move(notes), std::move(text));
}

// Gives a new file, a change to one named file, or no file access.
Result<std::optional<Output::File>> decodeFile(const JsonReader& value) {
  // "newFile" decides alone when present; only without it is "changeFile" looked at.
  const std::optional<bool> newFile = QUILLANTRA_TRY(value.optionalBool("newFile"));
  // Tests presence, not the value: "newFile": false next to "changeFile": "a.md" still gives no
  // file access.
  if (newFile) {
    if (*newFile) return std::optional<Output::File>(Output::New{});
    return std::optional<Output::File>();
  }
  const std::optional<JsonReader> changeFile = QUILLANTRA_TRY(value.optional("changeFile"));
  if (!changeFile) return std::optional<Output::File>();
  // An empty name fails here with the error of decodeFilename; it does not count as an absent key.
  return std::optional<Output::File>(Output::Change{QUILLANTRA_TRY(decodeFilename(*changeFile))});
}

Result<Output> decodeOutput(const JsonReader& value) {
  // Reads from the output object itself, because the file keys sit beside "onCompletion" and
  // "insertText", not in an object of their own.
  auto file = QUILLANTRA_TRY(decodeFile(value));

  FileChangeCompletion completion = defaultFileChangeCompletion;
  const std::optional<JsonReader> onCompletion = QUILLANTRA_TRY(value.optional("onCompletion"));
  // Only an absent key keeps the default; an unknown text is an error.
  if (onCompletion) completion = QUILLANTRA_TRY(decodeCompletion(*onCompletion));

  // An absent key and false mean the same: no text effect.
  const bool insertText = QUILLANTRA_TRY(value.optionalBool("insertText")).value_or(false);
  const std::optional<Output::Text> text =
      insertText ? std::optional(Output::Text::insert) : std::nullopt;

  return Output(std::move(file), completion, text);
}

// The value of a required key read by `decode`.
template <typename Decode>
auto requiredValue(const JsonReader& object, std::string_view key, Decode&& decode)
    -> Result<typename std::invoke_result_t<Decode, const JsonReader&>::value_type> {
  // The inner step fails on a missing key, the outer one on a bad value. The return type takes
  // just the value type from decode, so decodeIsoDate, which fails with a DecodingError, fits as
  // well as decodeVersion, which fails with a ManifestError.
  return QUILLANTRA_TRY(decode(QUILLANTRA_TRY(object.required(key))));
}

// Reads the keys in a fixed order and stops at the first failure, so a manifest with a bad
// "version" and a bad "input" reports only "version". Every key read here is required; the
// optional ones are inside "output".
Result<Manifest> decodeManifestObject(const JsonReader& root) {
  // Refuses a root that is not an object before any key is looked up.
  const JsonReader object = QUILLANTRA_TRY(root.object());
  auto name = QUILLANTRA_TRY(object.requiredString("name"));
  auto title = QUILLANTRA_TRY(object.requiredString("title"));
  auto description = QUILLANTRA_TRY(object.requiredString("description"));
  const Version version = QUILLANTRA_TRY(requiredValue(object, "version", decodeVersion));
  const Date releaseDate = QUILLANTRA_TRY(requiredValue(object, "releaseDate", decodeIsoDate));
  const Version appVersion = QUILLANTRA_TRY(requiredValue(object, "appVersion", decodeVersion));
  auto authors = QUILLANTRA_TRY(requiredValue(object, "authors", [](const JsonReader& value) {
    return value.arrayOf<Manifest::Author, ManifestError>(decodeAuthor);
  }));
  auto input = QUILLANTRA_TRY(requiredValue(object, "input", decodeInput));
  auto output = QUILLANTRA_TRY(requiredValue(object, "output", decodeOutput));
  auto dependencies =
      QUILLANTRA_TRY(requiredValue(object, "dependencies", [](const JsonReader& value) {
        // Takes each dependency as a plain string; whether such a plugin exists is not checked
        // here.
        return value.arrayOf<std::string>([](const JsonReader& item) { return item.string(); });
      }));

  return Manifest(std::move(name), std::move(title), std::move(description), version, releaseDate,
                  appVersion, std::move(authors), std::move(input), std::move(output),
                  std::move(dependencies));
}

}  // namespace

// The path is read from cause_ because error has already been moved from. This relies on cause_
// being declared before codingPath_, as members are initialised in declaration order.
ManifestError::ManifestError(DecodingError error)
    : cause_(std::move(error)), codingPath_(std::get<DecodingError>(cause_).codingPath) {}

// Keeps the refused text as well, so that describe can show what was found.
ManifestError::ManifestError(Version::ParsingError error, CodingPath codingPath, std::string text)
    : cause_(std::move(error)), codingPath_(std::move(codingPath)), text_(std::move(text)) {}

ManifestError::ManifestError(Filename::DecodingError error, CodingPath codingPath)
    : cause_(error), codingPath_(std::move(codingPath)) {}

// A DecodingError describes itself. The other two causes know neither path nor text, so these are
// added here, in the form path, colon, reason, then the found text if there is one.
std::string ManifestError::describe() const {
  if (const auto* decoding = std::get_if<DecodingError>(&cause_)) return decoding->describe();
  std::string what;
  if (const auto* version = std::get_if<Version::ParsingError>(&cause_)) {
    what = version->describe();
  } else {
    // Qualified because the member describe hides the free function of that name.
    what = quillantra::describe(std::get<Filename::DecodingError>(cause_));
  }
  if (text_) what += " (found " + jsonQuoted(*text_) + ")";
  const std::string path = codingPathString(codingPath_);
  // An empty path, meaning the root, gets no leading colon. The whole message goes through
  // singleLine, as its parts may come from the manifest.
  return singleLine(path.empty() ? what : path + ": " + what);
}

std::expected<Version, ManifestError> decodeVersion(const JsonReader& value) {
  const std::string_view text = QUILLANTRA_TRY(value.stringView());
  auto version = Version::fromString(text);
  if (!version) {
    // Copies the text into the error, so that the message does not depend on the view into the
    // JSON value.
    return std::unexpected(
        ManifestError(std::move(version).error(), value.codingPath(), std::string(text)));
  }
  return *version;
}

nlohmann::json encodeVersion(const Version& version) { return version.string(); }

std::expected<Filename, ManifestError> decodeFilename(const JsonReader& value) {
  auto filename = Filename::decode(QUILLANTRA_TRY(value.string()));
  if (!filename) return std::unexpected(ManifestError(filename.error(), value.codingPath()));
  // Moves the name out of the local result; returning it without the move would copy it.
  return std::move(*filename);
}

// Parsing and decoding both run inside the try. Bad JSON and bad values return as ordinary errors,
// while an exception becomes dataCorrupted with an empty path, since no single value is to blame.
std::expected<Manifest, ManifestError> decodeManifest(std::string_view bytes) {
  try {
    const JsonTree tree = QUILLANTRA_TRY(parseJsonTree(bytes));
    return decodeManifestObject(JsonReader(tree));
  } catch (const std::exception& error) {
    // Only allocation can throw here; it must still not leave the library.
    return std::unexpected(
        DecodingError{DecodingError::Kind::dataCorrupted,
                      {},
                      std::string("The manifest could not be read: ") + error.what()});
  }
}

}  // namespace quillantra
