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

#include "quillantra/isolation/channel_frame.h"
#include "quillantra/isolation/channel_messages.h"
#include "quillantra/isolation/outgoing_frame.h"

namespace quillantra::standin {
namespace {

constexpr int kChannel = 3;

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
  const auto header =
      FrameHeader::decode(std::string_view(headerBytes, sizeof headerBytes), std::uint64_t{1} << 32);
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

Effects insertOf(std::string text) { return Effects{{TextEffect{TextMutation::insert(std::move(text))}}, {}}; }

std::map<std::string, Scenario, std::less<>> scenarios() {
  channel::Ready honestReady;
  honestReady.ownSession = true;
  honestReady.noNewPrivileges = true;
  std::map<std::string, Scenario, std::less<>> all;
  all["honest"] = {honestReady, [] { send(channel::Result{insertOf("honest")}); }};
  // A runner of an older build: its report has another version, and its own layout after it.
  channel::Ready older;
  older.protocolVersion = 1;
  all["older-version"] = {older, [] {}};
  return all;
}

int serve(std::string_view name) {
  const auto all = scenarios();
  const auto scenario = all.find(name);
  if (scenario == all.end()) return 2;
  send(scenario->second.ready);
  bool answered = false;
  for (;;) {
    channel::Message message = receive();
    if (!std::holds_alternative<channel::Execute>(message)) continue;
    if (answered) {
      send(channel::Result{insertOf("honest")});
      continue;
    }
    answered = true;
    scenario->second.answer();
  }
}

}  // namespace
}  // namespace quillantra::standin

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--scenario") return quillantra::standin::serve(argv[i + 1]);
  }
  return 2;
}
