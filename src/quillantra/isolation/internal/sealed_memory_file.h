// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "quillantra/isolation/internal/channel_frame.h"

namespace quillantra {

// An anonymous file in memory holding a payload, sealed so that nobody can change, grow or
// shrink it any more: a runner maps it read-only instead of receiving its bytes through the
// channel. Owns its descriptor.
class SealedMemoryFile {
 public:
  // The payload's bytes in a new sealed file; none when the system has no such files or
  // refuses one (the caller then sends the bytes as they are).
  [[nodiscard]] static std::optional<SealedMemoryFile> of(const PayloadWriter& payload);

  SealedMemoryFile(SealedMemoryFile&& other) noexcept;
  SealedMemoryFile& operator=(SealedMemoryFile&&) = delete;
  SealedMemoryFile(const SealedMemoryFile&) = delete;
  SealedMemoryFile& operator=(const SealedMemoryFile&) = delete;
  ~SealedMemoryFile();

  [[nodiscard]] int descriptor() const { return fd_; }

 private:
  explicit SealedMemoryFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace quillantra
