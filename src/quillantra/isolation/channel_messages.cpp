// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/channel_messages.h"

#include <array>
#include <cmath>

#include "quillantra/base/internal/try.h"
#include "quillantra/isolation/internal/channel_frame.h"
#include "quillantra/script/internal/error_place.h"

namespace quillantra::channel {
namespace {

// Propagates a failed read out of the decoding function it is used in.
#define QUILLANTRA_READ(variable, expression)                                     \
  auto variable##Read = (expression);                                             \
  if (!variable##Read) return std::unexpected(std::move(variable##Read).error()); \
  auto variable = std::move(*variable##Read)

// Translates messages between their structs and the payload bytes that follow a frame header.
// encodeInPlace() and decode() choose the branch for the message's kind, and each write function
// has a read function that must take the same fields in the same order, since the bytes carry no
// field names. Decoding stops at the first error, and counts and enum values are checked before
// use, so a malformed payload gives a ChannelError and no half-filled message. Notes can also
// travel apart from the message, in the layout encodeNotes() gives.
std::unexpected<ChannelError> invalid(const std::string& what) {
  return std::unexpected(ChannelError{what});
}

// The layers' flags in the order they cross.
std::array<bool, 8> layerFlags(const IsolationLayers& l) {
  return {l.systemCallFilter, l.unprivilegedUser, l.userNamespace, l.pidNamespace,
          l.networkNamespace, l.mountNamespace,   l.ipcNamespace,  l.landlock};
}
// Gives pointers into `l`, so that decode() can set the layers by position. Both overloads must
// list the layers in the same order, or a flag would land on another layer.
std::array<bool*, 8> layerFlags(IsolationLayers& l) {
  return {&l.systemCallFilter, &l.unprivilegedUser, &l.userNamespace, &l.pidNamespace,
          &l.networkNamespace, &l.mountNamespace,   &l.ipcNamespace,  &l.landlock};
}

// Keeps an absent text apart from an empty one: absent is the single byte 0, empty is a 1 followed
// by an eight-byte length of 0.
void writeOptionalText(PayloadWriter& out, const std::optional<std::string>& text) {
  out.u8(text ? 1 : 0);
  if (text) out.bytes(*text);
}

std::expected<std::optional<std::string>, ChannelError> readOptionalText(PayloadReader& in,
                                                                         std::string_view what) {
  QUILLANTRA_READ(present, in.u8(what));
  if (present > 1) return invalid("a presence flag of " + std::string(what) + " is not 0 or 1");
  if (!present) return std::optional<std::string>{};
  QUILLANTRA_READ(text, in.bytes(what));
  return std::optional<std::string>(std::move(text));
}

// An absent list takes one byte, an empty one nine: the flag and a count of 0.
void writeNotes(PayloadWriter& out, const std::optional<std::vector<Note>>& notes) {
  out.u8(notes ? 1 : 0);
  if (!notes) return;
  out.u64(notes->size());
  for (const Note& note : *notes) {
    out.bytes(note.path);
    out.bytes(note.filename);
    out.bytes(note.content);
  }
}

std::expected<std::optional<std::vector<Note>>, ChannelError> readNotes(PayloadReader& in) {
  QUILLANTRA_READ(present, in.u8("a note list"));
  if (present > 1) return invalid("a presence flag of a note list is not 0 or 1");
  if (!present) return std::optional<std::vector<Note>>{};
  // A note takes at least 24 bytes, the length prefixes of its three texts. This bounds the
  // reserve below by what the payload can still hold, not by the number the peer claims.
  QUILLANTRA_READ(count, in.count("notes", 24));
  std::vector<Note> notes;
  notes.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    QUILLANTRA_READ(path, in.bytes("a note's path"));
    QUILLANTRA_READ(filename, in.bytes("a note's filename"));
    QUILLANTRA_READ(content, in.bytes("a note's content"));
    notes.push_back(Note{std::move(path), std::move(filename), std::move(content)});
  }
  return std::optional<std::vector<Note>>(std::move(notes));
}

// Writes the flag as 0 or 1; the third value, 2, comes from writeOpen(). The selected notes go
// first here, the reverse of encodeNotes().
void writeNotesOfInput(PayloadWriter& out, const std::optional<EnvironmentInput::Notes>& notes) {
  out.u8(notes ? 1 : 0);
  if (notes) {
    writeNotes(out, notes->selected());
    writeNotes(out, notes->all());
  }
}

std::expected<std::optional<EnvironmentInput::Notes>, ChannelError> readNotesOfInput(
    PayloadReader& in, bool& shared) {
  QUILLANTRA_READ(hasNotes, in.u8("the notes flag"));
  std::optional<EnvironmentInput::Notes> notes;
  if (hasNotes > 2) return invalid("the notes flag is not 0, 1 or 2");
  // With 2 no notes follow and the result stays empty, just as with 0; `shared` is what tells the
  // two apart.
  shared = hasNotes == 2;
  if (hasNotes == 1) {
    QUILLANTRA_READ(selected, readNotes(in));
    QUILLANTRA_READ(all, readNotes(in));
    notes.emplace(std::move(selected), std::move(all));
  }
  return notes;
}

void writeOpen(PayloadWriter& out, const Open& open) {
  // 2: in the shared file.
  if (open.notesShared) {
    out.u8(2);
  } else {
    writeNotesOfInput(out, open.input.notes());
  }
  const auto& text = open.input.text();
  out.u8(text ? 1 : 0);
  if (text) {
    writeOptionalText(out, text->selected());
    writeOptionalText(out, text->all());
  }
  // 0 stands for no file output, 1 for a new file and 2 for a change; only 2 is followed by a file
  // name.
  const auto& file = open.output.file();
  if (!file) {
    out.u8(0);
  } else if (const auto* change = std::get_if<Manifest::Output::Change>(&*file)) {
    out.u8(2);
    out.bytes(change->filename.string());
  } else {
    out.u8(1);
  }
  out.bytes(rawValue(open.output.fileChangeCompletion()));
  out.u8(open.output.text() ? 1 : 0);
  out.f64(open.cpuLimitSeconds);
  out.u64(open.effectBytes);
  out.u64(open.errorMessageBytes);
  out.u8(open.diagnostics ? 1 : 0);
}

std::expected<FileChangeCompletion, ChannelError> readCompletion(PayloadReader& in) {
  QUILLANTRA_READ(raw, in.bytes("a completion"));
  const auto completion = fileChangeCompletionFromRawValue(raw);
  // The bytes themselves stay out of the message: they may be anything.
  if (!completion) return invalid("a completion that is none of the known ones");
  return *completion;
}

// Builds the name anew through Filename::from, so a name it refuses ends the decoding here and
// never reaches an Open or a file effect.
std::expected<Filename, ChannelError> readFilename(PayloadReader& in) {
  QUILLANTRA_READ(raw, in.bytes("a file name"));
  auto filename = Filename::from(raw);
  if (!filename) return invalid("a file name that is no valid file name");
  return std::move(*filename);
}

// Reads the fields in the order writeOpen() puts them and keeps them in locals until all have
// passed their checks; Open is built only at the end.
std::expected<Message, ChannelError> readOpen(PayloadReader& in) {
  bool notesShared = false;
  QUILLANTRA_READ(notes, readNotesOfInput(in, notesShared));
  QUILLANTRA_READ(hasText, in.u8("the text flag"));
  std::optional<EnvironmentInput::Text> text;
  if (hasText > 1) return invalid("the text flag is not 0 or 1");
  if (hasText) {
    QUILLANTRA_READ(selected, readOptionalText(in, "the selected text"));
    QUILLANTRA_READ(all, readOptionalText(in, "the whole text"));
    text.emplace(std::move(selected), std::move(all));
  }
  QUILLANTRA_READ(fileKind, in.u8("the file output"));
  std::optional<Manifest::Output::File> file;
  if (fileKind == 1) {
    file = Manifest::Output::New{};
  } else if (fileKind == 2) {
    QUILLANTRA_READ(filename, readFilename(in));
    file = Manifest::Output::Change{std::move(filename)};
  } else if (fileKind != 0) {
    return invalid("the file output is not 0, 1 or 2");
  }
  QUILLANTRA_READ(completion, readCompletion(in));
  QUILLANTRA_READ(insert, in.u8("the text output"));
  if (insert > 1) return invalid("the text output is not 0 or 1");
  QUILLANTRA_READ(cpuLimit, in.f64("the CPU limit"));
  // A NaN would make every later less-than or greater-than test against the limit false, and an
  // infinity would be no limit at all.
  if (!std::isfinite(cpuLimit)) return invalid("the CPU limit is not a finite number");
  QUILLANTRA_READ(effectBytes, in.u64("the effect bound"));
  QUILLANTRA_READ(errorMessageBytes, in.u64("the error message bound"));
  QUILLANTRA_READ(diagnostics, in.u8("the diagnostics flag"));
  if (diagnostics > 1) return invalid("the diagnostics flag is not 0 or 1");
  std::optional<Manifest::Output::Text> textOutput;
  // One flag is enough: any text output that was set is read back as insert.
  if (insert) textOutput = Manifest::Output::Text::insert;
  return Open{EnvironmentInput(std::move(notes), std::move(text)),
              Manifest::Output(std::move(file), completion, textOutput),
              cpuLimit,
              effectBytes,
              errorMessageBytes,
              diagnostics == 1,
              notesShared};
}

void writeDiagnostics(PayloadWriter& out, const std::optional<RunDiagnostics>& diagnostics) {
  out.u8(diagnostics ? 1 : 0);
  if (!diagnostics) return;
  out.u64(diagnostics->console.size());
  for (const ConsoleLine& line : diagnostics->console) {
    // The level crosses as the enumerator's number, so renumbering ConsoleLevel changes the
    // format.
    out.u8(static_cast<std::uint8_t>(line.level));
    out.bytes(line.text);
  }
  out.u64(diagnostics->warnings.size());
  for (const std::string& warning : diagnostics->warnings) out.bytes(warning);
}

std::expected<std::optional<RunDiagnostics>, ChannelError> readDiagnostics(PayloadReader& in) {
  QUILLANTRA_READ(present, in.u8("the diagnostics flag"));
  if (present > 1) return invalid("the diagnostics flag is not 0 or 1");
  if (!present) return std::optional<RunDiagnostics>{};
  RunDiagnostics diagnostics;
  // A line takes at least 9 bytes, one for the level and eight for the text's length. A warning
  // below has only its length prefix, hence 8.
  QUILLANTRA_READ(lines, in.count("console lines", 9));
  for (std::uint64_t i = 0; i < lines; ++i) {
    QUILLANTRA_READ(level, in.u8("a console line's level"));
    // Compared before the cast, so only known levels become a ConsoleLevel. This relies on debug
    // having the highest number: a level added above it would be refused here.
    if (level > static_cast<std::uint8_t>(ConsoleLevel::debug)) {
      return invalid("a console line's level is none of the known ones");
    }
    QUILLANTRA_READ(text, in.bytes("a console line"));
    diagnostics.console.push_back({static_cast<ConsoleLevel>(level), std::move(text)});
  }
  QUILLANTRA_READ(warnings, in.count("warnings", 8));
  for (std::uint64_t i = 0; i < warnings; ++i) {
    QUILLANTRA_READ(warning, in.bytes("a warning"));
    diagnostics.warnings.push_back(std::move(warning));
  }
  return std::optional<RunDiagnostics>(std::move(diagnostics));
}

// The outcome byte comes first because it decides what follows: after 0 the error's message and
// its optional line, column and stack, after 1 the text effects and then the file effects, each
// list behind its count.
void writeValue(PayloadWriter& out, const Result& result) {
  if (!result.value) {
    const JavaScriptError& error = result.value.error();
    out.u8(0);
    out.bytes(error.message);
    // Where the engine raised it, each part present or not.
    out.u8(error.line ? 1 : 0);
    // A negative line would turn into a huge unsigned number here, which readValue() refuses as
    // out of range.
    if (error.line) out.u64(static_cast<std::uint64_t>(*error.line));
    out.u8(error.column ? 1 : 0);
    if (error.column) out.u64(static_cast<std::uint64_t>(*error.column));
    out.u8(error.stack ? 1 : 0);
    if (error.stack) out.bytes(*error.stack);
    return;
  }
  out.u8(1);
  out.u64(result.value->textEffects.size());
  for (const TextEffect& effect : result.value->textEffects) out.bytes(effect.mutation.text());
  out.u64(result.value->fileEffects.size());
  for (const FileEffect& effect : result.value->fileEffects) {
    // The same codes as for the file output in writeOpen(): 2 is a change and carries the file
    // name, 1 is a new file without one.
    if (const auto* change = std::get_if<FileMutation::Change>(&effect.mutation.value())) {
      out.u8(2);
      out.bytes(change->filename.string());
    } else {
      out.u8(1);
    }
    out.bytes(effect.mutation.content());
    out.bytes(rawValue(effect.completion));
  }
}

// The diagnostics follow either outcome, so a script that failed still delivers its console lines
// and warnings.
void writeResult(PayloadWriter& out, const Result& result) {
  writeValue(out, result);
  writeDiagnostics(out, result.diagnostics);
}

// The largest line or column a result may name, as error_place.cpp reads them.
constexpr std::uint64_t kMaxPosition = 1'000'000'000'000;

// The two layers of expected keep two failures apart. The outer error means that the bytes could
// not be decoded; the inner one is a script's own error, decoded correctly, and so is returned
// inside a successful outer value.
std::expected<std::expected<Effects, JavaScriptError>, ChannelError> readValue(PayloadReader& in) {
  QUILLANTRA_READ(succeeded, in.u8("the result's outcome"));
  if (succeeded == 0) {
    QUILLANTRA_READ(message, in.bytes("the error message"));
    JavaScriptError error{std::move(message)};
    // A place is a line and column from 1, as the engine counts them.
    const auto position =
        [&](const char* what) -> std::expected<std::optional<std::int64_t>, ChannelError> {
      // The macro and the returns in here leave only the lambda; the QUILLANTRA_READ around each
      // call then passes a failure on to the caller of readValue().
      const std::uint8_t present = QUILLANTRA_TRY(in.u8(what));
      if (present > 1) return invalid(std::string(what) + " is not 0 or 1");
      if (present == 0) return std::nullopt;
      const std::uint64_t value = QUILLANTRA_TRY(in.u64(what));
      // Compared while still unsigned, so a number too large for a signed 64-bit integer is
      // refused before the cast could make it negative. 1 and kMaxPosition themselves pass.
      if (value < 1 || value > kMaxPosition) {
        return invalid(std::string(what) + " is out of range");
      }
      return static_cast<std::int64_t>(value);
    };
    QUILLANTRA_READ(line, position("the error's line"));
    QUILLANTRA_READ(column, position("the error's column"));
    // The line and the column have separate flags, so the bytes could state this combination; a
    // column means nothing without its line.
    if (column && !line) return invalid("the error has a column without a line");
    QUILLANTRA_READ(hasStack, in.u8("the error's stack"));
    if (hasStack > 1) return invalid("the error's stack is not 0 or 1");
    if (hasStack) {
      QUILLANTRA_READ(stack, in.bytes("the error's stack"));
      if (stack.size() > kMaxStackBytes) return invalid("the error's stack is over its bound");
      error.stack = std::move(stack);
    }
    error.line = line;
    error.column = column;
    return std::expected<Effects, JavaScriptError>(std::unexpected(std::move(error)));
  }
  if (succeeded != 1) return invalid("the result's outcome is not 0 or 1");
  Effects effects;
  // count() checks the number against the bytes that are left, the next line against the rule of
  // one text effect per result, so the loop runs once at most.
  QUILLANTRA_READ(textCount, in.count("text effects", 8));
  if (textCount > 1) return invalid("a result holds more than one text effect");
  for (std::uint64_t i = 0; i < textCount; ++i) {
    QUILLANTRA_READ(text, in.bytes("a text effect"));
    effects.textEffects.push_back(TextEffect{TextMutation::insert(std::move(text))});
  }
  // The least a file effect takes is 1 + 8 + 8 = 17 bytes: its kind and the length prefixes of
  // content and completion. A change has a third prefix for its name, but the bound must fit the
  // smaller kind.
  QUILLANTRA_READ(fileCount, in.count("file effects", 17));
  if (fileCount > 1) return invalid("a result holds more than one file effect");
  for (std::uint64_t i = 0; i < fileCount; ++i) {
    QUILLANTRA_READ(kind, in.u8("a file effect's kind"));
    if (kind == 2) {
      QUILLANTRA_READ(filename, readFilename(in));
      QUILLANTRA_READ(content, in.bytes("a file effect's content"));
      QUILLANTRA_READ(completion, readCompletion(in));
      effects.fileEffects.push_back(
          FileEffect{FileMutation::change(std::move(filename), std::move(content)), completion});
    } else if (kind == 1) {
      QUILLANTRA_READ(content, in.bytes("a file effect's content"));
      QUILLANTRA_READ(completion, readCompletion(in));
      effects.fileEffects.push_back(
          FileEffect{FileMutation::create(std::move(content)), completion});
    } else {
      return invalid("a file effect's kind is not 1 or 2");
    }
  }
  return std::expected<Effects, JavaScriptError>(std::move(effects));
}

// The value has to be read to its last byte before the diagnostics, as nothing in the payload
// marks where they begin. Leftover bytes are caught by decode(), not here.
std::expected<Message, ChannelError> readResult(PayloadReader& in) {
  QUILLANTRA_READ(value, readValue(in));
  QUILLANTRA_READ(diagnostics, readDiagnostics(in));
  return Result{std::move(value), std::move(diagnostics)};
}

}  // namespace

Kind kindOf(const Message& message) {
  constexpr Kind kinds[] = {Kind::ready,   Kind::open,      Kind::execute, Kind::close,
                            Kind::extract, Kind::extracted, Kind::result};
  // index() is the position of the held alternative in Message, so this array must list the kinds
  // in the order of those alternatives. Reordering one without the other would label messages with
  // the wrong kind.
  return kinds[message.index()];
}

// Joins while the writer and `message` are both alive, so the string owns its bytes and depends on
// neither.
std::string encode(const Message& message) { return encodeInPlace(message).joined(); }

// The writer may refer to long texts inside `message` instead of copying them, so `message` must
// stay alive and unchanged until the payload has been sent or joined.
PayloadWriter encodeInPlace(const Message& message) {
  PayloadWriter out;
  // Close matches no branch below and so has an empty payload. A new message type without a branch
  // would compile as well and also be sent empty.
  std::visit(
      [&out](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Ready>) {
          out.u64(m.protocolVersion);
          // A report with another version ends after the number, which is all that decode() reads
          // of one.
          if (m.protocolVersion != kProtocolVersion) return;
          out.u8(m.ownSession ? 1 : 0);
          out.u8(m.noNewPrivileges ? 1 : 0);
          // Signed numbers cross as their two's complement and are cast back on reading: -1 is
          // sent as 2^64 - 1 and arrives as -1.
          out.u64(static_cast<std::uint64_t>(m.parentDeathSignal));
          out.u64(m.openDescriptors.size());
          for (std::int64_t fd : m.openDescriptors) out.u64(static_cast<std::uint64_t>(fd));
          for (bool layer : layerFlags(m.layers)) out.u8(layer ? 1 : 0);
        } else if constexpr (std::is_same_v<T, Open>) {
          writeOpen(out, m);
        } else if constexpr (std::is_same_v<T, Execute>) {
          out.bytes(m.code);
          out.u8(m.onlyRun ? 1 : 0);
        } else if constexpr (std::is_same_v<T, Extract>) {
          out.bytes(m.text);
        } else if constexpr (std::is_same_v<T, Extracted>) {
          out.u8(static_cast<std::uint8_t>(m.outcome));
          out.bytes(m.value);
        } else if constexpr (std::is_same_v<T, Result>) {
          writeResult(out, m);
        }
      },
      message);
  return out;
}

// The texts are read out as strings of their own, so `payload` has to last only for this call.
std::expected<Message, ChannelError> decode(std::uint8_t kind, std::string_view payload) {
  PayloadReader in(payload);
  return decode(kind, in);
}

std::expected<Message, ChannelError> decode(std::uint8_t kind, PayloadReader& in) {
  // A placeholder that no caller sees: each case below either assigns `message` or returns.
  std::expected<Message, ChannelError> message = std::unexpected(ChannelError{});
  switch (static_cast<Kind>(kind)) {
    case Kind::ready: {
      Ready ready;
      QUILLANTRA_READ(version, in.u64("the protocol version"));
      // Another build's report: what follows the version is not ours to read.
      if (version != kProtocolVersion) {
        // Returned without finish(), which would take the unread rest of such a report for an
        // error.
        ready.protocolVersion = version;
        return ready;
      }
      QUILLANTRA_READ(session, in.u8("the session flag"));
      QUILLANTRA_READ(privileges, in.u8("the privileges flag"));
      QUILLANTRA_READ(signal, in.u64("the parent death signal"));
      QUILLANTRA_READ(count, in.count("descriptors", 8));
      ready.ownSession = session != 0;
      ready.noNewPrivileges = privileges != 0;
      ready.parentDeathSignal = static_cast<std::int64_t>(signal);
      for (std::uint64_t i = 0; i < count; ++i) {
        QUILLANTRA_READ(fd, in.u64("a descriptor"));
        ready.openDescriptors.push_back(static_cast<std::int64_t>(fd));
      }
      // No count precedes these flags; the fixed size of the array says that eight bytes follow. A
      // ninth layer would change the layout of the report.
      for (bool* layer : layerFlags(ready.layers)) {
        QUILLANTRA_READ(flag, in.u8("a layer's flag"));
        if (flag > 1) return invalid("a layer's flag is not 0 or 1");
        *layer = flag == 1;
      }
      message = std::move(ready);
      break;
    }
    case Kind::open:
      message = readOpen(in);
      break;
    case Kind::execute: {
      QUILLANTRA_READ(code, in.bytes("the script"));
      QUILLANTRA_READ(onlyRun, in.u8("the only-run flag"));
      if (onlyRun > 1) return invalid("the only-run flag is not 0 or 1");
      message = Execute{std::move(code), onlyRun == 1};
      break;
    }
    // Nothing is read, so finish() below accepts a close only with an empty payload.
    case Kind::close:
      message = Close{};
      break;
    case Kind::extract: {
      QUILLANTRA_READ(text, in.bytes("the extractor's argument"));
      message = Extract{std::move(text)};
      break;
    }
    case Kind::extracted: {
      QUILLANTRA_READ(outcome, in.u8("the extractor's outcome"));
      // Tested before the cast. An outcome added to the enum with a number above 3 is refused
      // until this bound is raised.
      if (outcome > 3) return invalid("the extractor's outcome is not 0 to 3");
      QUILLANTRA_READ(value, in.bytes("the extractor's answer"));
      message = Extracted{static_cast<Extracted::Outcome>(outcome), std::move(value)};
      break;
    }
    case Kind::result:
      message = readResult(in);
      break;
    default:
      return invalid("unknown message kind " + std::to_string(kind));
  }
  // A failed decode goes back before finish() is asked: its reads stopped part way, and the bytes
  // left over would be reported in place of the real cause.
  if (!message) return message;
  QUILLANTRA_TRY(in.finish());
  return message;
}

// Lays the notes out as a presence flag, the size of the block of all notes, that block, and the
// selected notes. Without notes the result is the single byte 0. As with encodeInPlace(), long
// texts are only referred to, so `notes` must outlive the use of the writer.
PayloadWriter encodeNotes(const std::optional<EnvironmentInput::Notes>& notes) {
  PayloadWriter out;
  out.u8(notes ? 1 : 0);
  if (!notes) return out;
  // All notes first, after their size: a run reads them first, and the selected ones from
  // where they end.
  const auto& all = notes->all();
  // Starts at 1 for the presence byte that writeNotes() puts down even when the list is absent;
  // the 8 added below is the list's count.
  std::uint64_t allBytes = 1;
  if (all) {
    allBytes += 8;
    for (const Note& note : *all) {
      // Has to agree with what writeNotes() writes, since the selected notes are found by this
      // number. One note with a path of 3, a filename of 4 and a content of 5 bytes gives 1 + 8 +
      // 24 + 12 = 45.
      allBytes += 24 + note.path.size() + note.filename.size() + note.content.size();
    }
  }
  out.u64(allBytes);
  writeNotes(out, all);
  writeNotes(out, notes->selected());
  return out;
}

#undef QUILLANTRA_READ

}  // namespace quillantra::channel
