// Feeds arbitrary bytes to the runner channel's decoder as a stream of frames: each frame is
// a message or an error value, never a crash or an allocation the bytes do not pay for; a
// decoded message encodes back to a payload that decodes to the same message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillantra/isolation/channel_frame.h"
#include "quillantra/isolation/channel_messages.h"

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
