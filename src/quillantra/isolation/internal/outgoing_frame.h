// SPDX-License-Identifier: MIT
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "quillantra/isolation/internal/channel_frame.h"

namespace quillantra {

// A frame on its way into a descriptor: header and payload pieces, written with as few
// system calls as the descriptor allows and without joining the pieces first.
class OutgoingFrame {
 public:
  OutgoingFrame(std::uint8_t kind, PayloadWriter payload);
  OutgoingFrame(const OutgoingFrame&) = delete;
  OutgoingFrame& operator=(const OutgoingFrame&) = delete;

  // Writes what the descriptor takes now (all of it, for a blocking one). True once the
  // whole frame is written; the error number when writing failed (EAGAIN: try again once
  // the descriptor is writable). Never raises SIGPIPE.
  [[nodiscard]] std::expected<bool, int> writeSome(int fd);
  // Sends `descriptor` with the frame's first byte (the receiver must take it with recvmsg);
  // it must stay open until the frame has started out.
  void attachDescriptor(int descriptor) { attached_ = descriptor; }

 private:
  std::array<char, FrameHeader::kSize> header_;
  PayloadWriter payload_;
  std::vector<iovec> pieces_;
  std::size_t next_ = 0;
  int attached_ = -1;
};

}  // namespace quillantra
