// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the runner channel's decoder as a stream of frames: each frame is
// a message or an error value, never a crash or an allocation the bytes do not pay for; a
// decoded message encodes back to a payload that decodes to the same message; and read from
// a source in small pieces, as the runner reads its channel, a frame decodes the same way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "quillantra/isolation/channel_frame.h"
#include "quillantra/isolation/channel_messages.h"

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
    const auto again = channel::decode(header->kind, channel::encode(*message));
    if (!again || !(*again == *message)) std::abort();
  }
  return 0;
}
