// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/outgoing_frame.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillantra {

// Sends one frame, header and payload, over a socket without joining them in one buffer. The
// constructor encodes the header while the payload still has its size, then lists pieces that
// point into header_ and payload_. writeSome uses that list up across calls: on EAGAIN it returns
// the error with its place kept, so the caller can wait and call again.
OutgoingFrame::OutgoingFrame(std::uint8_t kind, PayloadWriter payload)
    : header_(FrameHeader{kind, payload.size()}.encode()), payload_(std::move(payload)) {
  pieces_.push_back({header_.data(), header_.size()});
  for (std::string_view part : payload_.parts()) {
    if (!part.empty()) pieces_.push_back({const_cast<char*>(part.data()), part.size()});
  }
}

std::expected<bool, int> OutgoingFrame::writeSome(int fd) {
  while (next_ < pieces_.size()) {
    msghdr message{};
    message.msg_iov = pieces_.data() + next_;
    message.msg_iovlen = std::min<std::size_t>(pieces_.size() - next_, 512);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (attached_ >= 0) {
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(header), &attached_, sizeof(int));
    }
    // With MSG_NOSIGNAL a closed peer gives EPIPE here instead of a SIGPIPE that would end the
    // host.
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    attached_ = -1;  // it went with the first byte
    auto left = static_cast<std::size_t>(sent);
    // With pieces of 10 and 100 bytes and 50 sent, the first is finished and the second moves on
    // by 40, leaving 60.
    while (left > 0 && next_ < pieces_.size()) {
      iovec& piece = pieces_[next_];
      const std::size_t taken = std::min(left, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      left -= taken;
      if (piece.iov_len == 0) ++next_;
    }
  }
  return true;
}

}  // namespace quillantra
