// SPDX-License-Identifier: MIT
// quillantra-stand-in-runner: a runner for the isolation tests that speaks the channel as the
// real one does and then lies as its scenario says (`--scenario NAME`): another protocol
// version, effects the manifest never declared, frames far larger than any answer. It plays
// a runner whose engine a plugin has taken over; the host must believe none of it.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "quillantra/isolation/internal/channel_frame.h"
#include "quillantra/isolation/internal/channel_messages.h"
#include "quillantra/isolation/internal/outgoing_frame.h"

namespace quillantra::standin {
namespace {

constexpr int kChannel = 3;

void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = write(kChannel, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) _exit(3);
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

// A frame header and whatever payload bytes follow it, however many the header claims.
void sendRaw(channel::Kind kind, std::uint64_t claimedLength, std::string_view payload) {
  const auto header = FrameHeader{static_cast<std::uint8_t>(kind), claimedLength}.encode();
  writeAll(std::string_view(header.data(), header.size()));
  writeAll(payload);
}

// Waits until the host has gone (the end of its channel), so that only the host decides
// when this runner ends.
[[noreturn]] void idle() {
  char byte;
  while (read(kChannel, &byte, 1) > 0 || errno == EINTR) {
  }
  _exit(0);
}

void send(const channel::Message& message) {
  OutgoingFrame frame(static_cast<std::uint8_t>(channel::kindOf(message)),
                      channel::encodeInPlace(message));
  if (!frame.writeSome(kChannel)) _exit(3);
}

bool readAll(char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t done = read(kChannel, out, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    out += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

channel::Message receive() {
  char headerBytes[FrameHeader::kSize];
  if (!readAll(headerBytes, sizeof headerBytes)) _exit(0);
  const auto header = FrameHeader::decode(std::string_view(headerBytes, sizeof headerBytes),
                                          std::uint64_t{1} << 32);
  if (!header) _exit(4);
  std::string payload(header->length, '\0');
  if (!readAll(payload.data(), payload.size())) _exit(0);
  auto message = channel::decode(header->kind, payload);
  if (!message) _exit(4);
  return std::move(*message);
}

// What a scenario sends instead of the answer to the first script it is asked to run.
using Answer = std::function<void()>;

struct Scenario {
  channel::Ready ready;
  Answer answer;
};

Effects insertOf(std::string text) {
  return Effects{{TextEffect{TextMutation::insert(std::move(text))}}, {}};
}

std::map<std::string, Scenario, std::less<>> scenarios() {
  channel::Ready honestReady;
  honestReady.ownSession = true;
  honestReady.noNewPrivileges = true;
  std::map<std::string, Scenario, std::less<>> all;
  all["honest"] = {honestReady, [] { send(channel::Result{insertOf("honest")}); }};
  const auto lie = [&](Answer answer) { return Scenario{honestReady, std::move(answer)}; };
  const auto result = [](Effects effects) { return [effects] { send(channel::Result{effects}); }; };
  const auto fileEffect = [](FileMutation mutation, FileChangeCompletion completion) {
    return Effects{{}, {FileEffect{std::move(mutation), completion}}};
  };
  const Filename scratch = *Filename::from("Scratch");
  const Filename inbox = *Filename::from("Inbox.txt");
  // Against a manifest that declares only a change of "Scratch", completed by notify.
  all["change-of-another-file"] =
      lie(result(fileEffect(FileMutation::change(inbox, "x"), FileChangeCompletion::notify)));
  all["new-file"] =
      lie(result(fileEffect(FileMutation::create("x"), FileChangeCompletion::notify)));
  all["insertion"] = lie(result(insertOf("x")));
  all["another-completion"] =
      lie(result(fileEffect(FileMutation::change(scratch, "x"), FileChangeCompletion::showFile)));
  all["content-not-utf8"] = lie(
      result(fileEffect(FileMutation::change(scratch, "\xFF\xFE"), FileChangeCompletion::notify)));
  all["content-past-bound"] =
      lie(result(fileEffect(FileMutation::change(scratch, std::string((1 << 20) + 1, 'x')),
                            FileChangeCompletion::notify)));
  all["error-past-bound"] = lie(
      [] { send(channel::Result{std::unexpected(JavaScriptError{std::string(100000, 'e')})}); });
  // The three at once: two file effects are already no message.
  all["all-three"] = lie([=] {
    Effects effects = fileEffect(FileMutation::change(inbox, "x"), FileChangeCompletion::notify);
    effects.textEffects.push_back(TextEffect{TextMutation::insert("x")});
    effects.fileEffects.push_back(
        FileEffect{FileMutation::create("x"), FileChangeCompletion::notify});
    send(channel::Result{effects});
  });
  all["report-out-of-turn"] = lie([=] { send(honestReady); });
  // The declared change with console output and warnings: given when not asked for, missing
  // when asked for, or past what a run in process would keep.
  const Effects declared =
      fileEffect(FileMutation::change(scratch, "x"), FileChangeCompletion::notify);
  const auto withDiagnostics = [=](std::optional<RunDiagnostics> diagnostics) {
    return lie([=] { send(channel::Result{declared, diagnostics}); });
  };
  const auto consoleOf = [](std::size_t lines, std::size_t bytes) {
    RunDiagnostics diagnostics;
    for (std::size_t i = 0; i < lines; ++i) {
      diagnostics.console.push_back({ConsoleLevel::log, std::string(bytes, 'x')});
    }
    return diagnostics;
  };
  all["diagnostics"] = withDiagnostics(consoleOf(1, 1));
  all["change-of-scratch"] = withDiagnostics(std::nullopt);
  all["console-line-past-bound"] =
      withDiagnostics(consoleOf(1, RunDiagnostics::kConsoleLineBytes + 1));
  all["console-past-bound"] = withDiagnostics(
      consoleOf(RunDiagnostics::kConsoleRunBytes / RunDiagnostics::kConsoleLineBytes + 1,
                RunDiagnostics::kConsoleLineBytes));
  RunDiagnostics notUtf8;
  notUtf8.console.push_back({ConsoleLevel::warn, "\xC3("});
  all["console-not-utf8"] = withDiagnostics(notUtf8);
  RunDiagnostics manyWarnings;
  for (std::size_t i = 0; i <= channel::kMaxWarnings; ++i) {
    manyWarnings.warnings.push_back("warning " + std::to_string(i));
  }
  all["too-many-warnings"] = withDiagnostics(manyWarnings);
  RunDiagnostics longWarning;
  longWarning.warnings.push_back(std::string(channel::kMaxWarningBytes + 1, 'w'));
  all["warning-past-bound"] = withDiagnostics(longWarning);
  // Frames: a header claiming 2 100 MB that never arrives; one within the cap whose payload
  // stops after a few bytes; results claiming millions of empty new files.
  all["huge-header"] = lie([] {
    sendRaw(channel::Kind::result, std::uint64_t{2100} << 20, "");
    idle();
  });
  all["stalled-payload"] = lie([] {
    PayloadWriter payload;
    payload.u8(1);
    payload.u64(1);
    payload.u64(std::uint64_t{60} << 20);
    sendRaw(channel::Kind::result, (std::uint64_t{60} << 20) + 17 + 8, payload.joined());
    idle();
  });
  const auto newFiles = [](std::uint64_t kCount) {
    return [kCount] {
      PayloadWriter head;
      head.u8(1);
      head.u64(0);
      head.u64(kCount);
      std::string one;
      {
        PayloadWriter effect;
        effect.u8(1);
        effect.bytes("");
        effect.bytes("notify");
        one = effect.joined();
      }
      sendRaw(channel::Kind::result, head.size() + kCount * one.size(), head.joined());
      for (std::uint64_t i = 0; i < kCount; i += 4096) {
        std::string block;
        for (int j = 0; j < 4096; ++j) block += one;
        writeAll(block);
      }
      idle();
    };
  };
  all["ten-million-new-files"] = lie(newFiles(10'000'000));
  all["two-million-new-files"] = lie(newFiles(2'000'000));
  // A runner of an older build: its report has another version, and its own layout after it.
  channel::Ready older;
  older.protocolVersion = 1;
  all["older-version"] = {older, [] {}};
  return all;
}

int serve(std::string_view name, bool writeOnly) {
  const auto all = scenarios();
  const auto scenario = all.find(name);
  if (scenario == all.end()) return 2;
  send(scenario->second.ready);
  // The scenario's frames alone, without a host: seeds for the channel's fuzzer.
  if (writeOnly) {
    scenario->second.answer();
    return 0;
  }
  bool answered = false;
  for (;;) {
    channel::Message message = receive();
    if (!std::holds_alternative<channel::Execute>(message)) continue;
    if (answered) {
      send(channel::Result{Effects{}});
      continue;
    }
    answered = true;
    scenario->second.answer();
  }
}

}  // namespace
}  // namespace quillantra::standin

// --scenario NAME [--write-only]: the latter writes the report and the lie to descriptor 3
// at once and ends.
int main(int argc, char** argv) {
  bool writeOnly = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--scenario" && i + 1 < argc) name = argv[++i];
    if (argument == "--write-only") writeOnly = true;
  }
  return name ? quillantra::standin::serve(name, writeOnly) : 2;
}
