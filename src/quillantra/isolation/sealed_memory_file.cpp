// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/sealed_memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillantra {

std::optional<SealedMemoryFile> SealedMemoryFile::of(const PayloadWriter& payload) {
  const int fd = memfd_create("quillantra-input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return std::nullopt;
  SealedMemoryFile file(fd);
  // Sized first, so that a full memory shows now rather than half-way through the writes.
  if (ftruncate(fd, static_cast<off_t>(payload.size())) != 0) return std::nullopt;
  off_t at = 0;
  for (std::string_view part : payload.parts()) {
    while (!part.empty()) {
      const ssize_t written = pwrite(fd, part.data(), part.size(), at);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return std::nullopt;
      part.remove_prefix(static_cast<std::size_t>(written));
      at += written;
    }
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
