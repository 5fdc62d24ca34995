// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the runner channel's decoder as a stream of frames: each frame is
// a message or an error value, never a crash or an allocation the bytes do not pay for; a
// decoded message encodes back to a payload that decodes to the same message; and read from
// a source in small pieces, as the runner reads its channel, a frame decodes the same way; and
// a result passes the host's check of what a runner may answer, or fails it with a reason.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/isolation/internal/channel_frame.h"
#include "quillantra/isolation/internal/channel_messages.h"
#include "quillantra/isolation/internal/result_check.h"

namespace {

class Pieces : public quillantra::PayloadSource {
 public:
  Pieces(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t readSome(char* out, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, bytes_.size()});
    std::memcpy(out, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

const std::vector<quillantra::Manifest::Output>& declarations() {
  using quillantra::Manifest;
  static const std::vector<Manifest::Output> all{
      Manifest::Output(std::nullopt, quillantra::FileChangeCompletion::notify, std::nullopt),
      Manifest::Output(Manifest::Output::Change{*quillantra::Filename::from("Scratch")},
                       quillantra::FileChangeCompletion::notify, std::nullopt),
      Manifest::Output(Manifest::Output::New{}, quillantra::FileChangeCompletion::showFile,
                       Manifest::Output::Text::insert),
  };
  return all;
}

const quillantra::IsolationLimits& limits() {
  static const quillantra::IsolationLimits small = [] {
    quillantra::IsolationLimits limits;
    limits.effectBytes = 64;
    limits.errorMessageBytes = 16;
    return limits;
  }();
  return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillantra;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const auto header = FrameHeader::decode(rest, std::uint64_t{1} << 20);
    if (!header) {
      if (header.error().describe().find('\n') != std::string::npos) std::abort();
      return 0;
    }
    rest.remove_prefix(FrameHeader::kSize);
    const std::string_view payload = rest.substr(0, header->length);
    rest.remove_prefix(payload.size());
    const auto message = channel::decode(header->kind, payload);
    Pieces source(payload, 1 + header->kind % 13);
    PayloadReader streamedReader(source, payload.size());
    const auto streamed = channel::decode(header->kind, streamedReader);
    if (streamed.has_value() != message.has_value()) std::abort();
    if (message ? !(*streamed == *message) : !(streamed.error() == message.error())) std::abort();
    if (!message) {
      if (message.error().describe().find('\n') != std::string::npos) std::abort();
      continue;
    }
    if (static_cast<std::uint8_t>(channel::kindOf(*message)) != header->kind) std::abort();
    // The host's check of a runner's result, as the stand-in runner's lies reach it: under
    // each declaration a result either passes or names what is wrong on one line.
    if (const auto* result = std::get_if<channel::Result>(&*message)) {
      for (const Manifest::Output& declared : declarations()) {
        for (const bool diagnosticsAsked : {false, true}) {
          const auto checked = checkResult(*result, declared, limits(), diagnosticsAsked);
          if (!checked && checked.error().find('\n') != std::string::npos) std::abort();
          if (checked && result->value && result->value->fileEffects.size() +
                                                  result->value->textEffects.size() > 2) {
            std::abort();
          }
        }
      }
    }
    const auto again = channel::decode(header->kind, channel::encode(*message));
    if (!again || !(*again == *message)) std::abort();
  }
  return 0;
}
