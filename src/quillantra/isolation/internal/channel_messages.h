// SPDX-License-Identifier: MIT
#pragma once

// The messages between a host and its runner, each one frame (channel_frame.h). The host
// opens a context with the gathered input and the output declaration, then executes scripts
// in it; while a script runs, the runner may ask the host's note identifier extractor.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillantra/isolation/internal/channel_error.h"
#include "quillantra/isolation/internal/channel_frame.h"
#include "quillantra/isolation/isolation_layers.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/script/internal/diagnostics_recorder.h"
#include "quillantra/script/effects.h"
#include "quillantra/script/environment_input.h"
#include "quillantra/script/javascript_error.h"
#include "quillantra/script/run_diagnostics.h"

namespace quillantra::channel {

// The version of these messages. A runner's first message starts with the version it speaks,
// so a host and a runner of different builds tell each other apart before either misreads a
// message. Raised whenever a message changes.
inline constexpr std::uint64_t kProtocolVersion = 8;

enum class Kind : std::uint8_t {
  ready = 1,      // runner: its engine is up and its filter in place
  open = 2,       // host: make a fresh context
  execute = 3,    // host: run a script in it
  close = 4,      // host: drop the context
  extract = 5,    // runner: a script called utils.extractNoteID
  extracted = 6,  // host: the extractor's answer
  result = 7,     // runner: the run's effects or error
};

// What the runner found about itself when it started, before its engine did anything. Its
// first field is the protocol version; when that is not kProtocolVersion nothing else of the
// message is read (its layout is another build's).
struct Ready {
  std::uint64_t protocolVersion = kProtocolVersion;
  bool ownSession = false;
  bool noNewPrivileges = false;
  std::int64_t parentDeathSignal = 0;
  std::vector<std::int64_t> openDescriptors;
  // The sandbox's layers in force once the report is sent.
  IsolationLayers layers;
  bool operator==(const Ready&) const = default;
};

struct Open {
  EnvironmentInput input;
  Manifest::Output output;
  double cpuLimitSeconds = 0;  // none when not positive
  // What the runner's context holds its results to (OutputBounds).
  std::uint64_t effectBytes = 0;
  std::uint64_t errorMessageBytes = 0;
  // Whether each result carries the run's console output and warnings.
  bool diagnostics = false;
  // The notes are not in the message (its input has none) but in a sealed memory file sent
  // with it, in encodeNotes' form.
  bool notesShared = false;
  bool operator==(const Open&) const = default;
};

struct Execute {
  std::string code;
  // The host runs no other script in the context: the runner lets each batch of the notes
  // sent in the message go once its engine holds them, so that they are not held twice.
  bool onlyRun = false;
  bool operator==(const Execute&) const = default;
};

struct Close {
  bool operator==(const Close&) const = default;
};

struct Extract {
  std::string text;
  bool operator==(const Extract&) const = default;
};

struct Extracted {
  enum class Outcome : std::uint8_t { none = 0, found = 1, failed = 2, failedWithoutReason = 3 };
  Outcome outcome = Outcome::none;
  std::string value;  // the identifier, or why the extractor failed
  bool operator==(const Extracted&) const = default;
};

// A run yields at most one text effect and one file effect; a result with more is no
// message.
struct Result {
  std::expected<Effects, JavaScriptError> value;
  // The run's console output and warnings, when the context was opened for them.
  std::optional<RunDiagnostics> diagnostics = std::nullopt;
  bool operator==(const Result&) const = default;
};

// The bounds of a result's diagnostics, as a run in process keeps them: the console as
// RunDiagnostics bounds it (the line that says the rest was dropped aside), and at most
// kMaxWarnings warnings, which the runner cuts to kMaxWarningBytes each.
inline constexpr std::size_t kClosingConsoleLineBytes = 64;
inline constexpr std::size_t kMaxWarnings = DiagnosticsRecorder::kMaxWarnings;
inline constexpr std::size_t kMaxWarningBytes = RunDiagnostics::kConsoleLineBytes;
// The most a result's diagnostics take in a frame.
inline constexpr std::uint64_t kMaxDiagnosticsBytes = std::uint64_t{16} << 20;

using Message = std::variant<Ready, Open, Execute, Close, Extract, Extracted, Result>;

[[nodiscard]] Kind kindOf(const Message& message);
// The payload of a message's frame, in one string.
[[nodiscard]] std::string encode(const Message& message);
// The same payload as pieces, long texts referred to where they stand in `message`, which
// must outlive the writer.
[[nodiscard]] PayloadWriter encodeInPlace(const Message& message);
// A message from its frame's kind and payload; fails on an unknown kind, a truncated
// payload, trailing bytes or a value out of range.
[[nodiscard]] std::expected<Message, ChannelError> decode(std::uint8_t kind,
                                                          std::string_view payload);
// The same from a reader, which may read the payload from its source as it goes.
[[nodiscard]] std::expected<Message, ChannelError> decode(std::uint8_t kind, PayloadReader& in);

// The notes of an input on their own, for a file shared with the runner (SharedNoteFile reads
// it): a flag (1: there are notes), the size of the list of all notes, that list, then the
// selected notes' list. Long texts are referred to where they stand in `notes`.
[[nodiscard]] PayloadWriter encodeNotes(const std::optional<EnvironmentInput::Notes>& notes);

}  // namespace quillantra::channel
