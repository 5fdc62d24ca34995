// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/runner_failure.h"

#include "quillantra/isolation/internal/channel_messages.h"

namespace quillantra {

// Turns a failure's kind and detail into one line of text, leaving out the punctuation around an
// empty detail.
std::string RunnerFailure::describe() const {
  switch (kind) {
    case Kind::timeLimit:
      return "the runner passed its time limit" + (detail.empty() ? "" : ": " + detail);
    case Kind::memoryLimit:
      return "the runner passed its memory limit" + (detail.empty() ? "" : ": " + detail);
    case Kind::stopped:
      return "the plugin's runner stopped unexpectedly" +
             (detail.empty() ? "" : " (" + detail + ")");
    case Kind::malformed:
      return "the runner sent malformed data" + (detail.empty() ? "" : ": " + detail);
    // The detail is the runner's version number in digits, set by RunnerProcess::ready, so it is
    // not treated as optional.
    case Kind::otherProtocol:
      return "the plugin's runner speaks channel protocol version " + detail +
             ", this library version " + std::to_string(channel::kProtocolVersion);
    case Kind::cannotStart:
      // The detail may itself be a described failure: RunnerPool::acquire nests one, giving "the
      // plugin's runner could not be started: the runner passed its time limit".
      return "the plugin's runner could not be started" + (detail.empty() ? "" : ": " + detail);
  }
  return "the plugin's runner failed";
}

}  // namespace quillantra
