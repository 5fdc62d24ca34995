// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/sealed_memory_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace quillantra {

std::optional<SealedMemoryFile> SealedMemoryFile::of(const PayloadWriter& payload) {
  const int fd = memfd_create("quillantra-input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return std::nullopt;
  SealedMemoryFile file(fd);
  // Sized first, so that a full memory shows now rather than half-way through the writes.
  if (ftruncate(fd, static_cast<off_t>(payload.size())) != 0) return std::nullopt;
  // Many pieces a call: a large input is tens of thousands of them (two or so a note), and a
  // call each cost more than the copying.
  std::vector<std::string_view> parts = payload.parts();
  std::vector<iovec> pieces;
  pieces.reserve(std::min<std::size_t>(parts.size(), IOV_MAX));
  off_t at = 0;
  for (std::size_t next = 0; next < parts.size();) {
    pieces.clear();
    for (std::size_t i = next; i < parts.size() && pieces.size() < IOV_MAX; ++i) {
      pieces.push_back({const_cast<char*>(parts[i].data()), parts[i].size()});
    }
    const ssize_t written = pwritev(fd, pieces.data(), static_cast<int>(pieces.size()), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return std::nullopt;
    at += written;
    // Past the pieces written whole; a piece written in part keeps its rest.
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t taken = std::min(left, parts[next].size());
      parts[next].remove_prefix(taken);
      left -= taken;
      if (parts[next].empty()) ++next;
    }
    while (next < parts.size() && parts[next].empty()) ++next;
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return std::nullopt;
  }
  return file;
}

SealedMemoryFile::SealedMemoryFile(SealedMemoryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

SealedMemoryFile::~SealedMemoryFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace quillantra
