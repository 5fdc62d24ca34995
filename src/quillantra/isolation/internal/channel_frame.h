// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/isolation/internal/channel_error.h"

namespace quillantra {

// One message on a runner's channel: a kind byte and an 8-byte little-endian payload length,
// then the payload. Texts travel as raw bytes, so notes of any size cross without escaping.
struct FrameHeader {
  static constexpr std::size_t kSize = 9;

  std::uint8_t kind = 0;
  std::uint64_t length = 0;

  [[nodiscard]] std::array<char, kSize> encode() const;
  // Fails when the length exceeds `maxLength`: the reader would otherwise be made to hold
  // whatever a misbehaving peer claims.
  [[nodiscard]] static std::expected<FrameHeader, ChannelError> decode(std::string_view bytes,
                                                                       std::uint64_t maxLength);
  bool operator==(const FrameHeader&) const = default;
};

// Builds a payload: fixed-width little-endian integers and length-prefixed byte strings.
// Long strings are not copied: the payload refers to them where they are, and the caller
// keeps them alive until the payload is sent. A note of hundreds of megabytes thus goes
// from the host's memory into the channel without an intermediate copy.
class PayloadWriter {
 public:
  void u8(std::uint8_t value) { own_.push_back(static_cast<char>(value)); }
  void u64(std::uint64_t value);
  void f64(double value);
  void bytes(std::string_view value);

  // The payload as pieces in order, and its total size.
  [[nodiscard]] std::vector<std::string_view> parts() const;
  [[nodiscard]] std::uint64_t size() const { return own_.size() + borrowedBytes_; }
  // The whole payload in one string.
  [[nodiscard]] std::string joined() const;

 private:
  // From this size a string is referred to rather than copied: a note of a few kilobytes
  // already costs more to copy than the two pieces a borrowed string adds to the write.
  static constexpr std::size_t kBorrowFrom = 256;
  struct Borrowed {
    std::size_t ownOffset;  // where it stands among the copied bytes
    std::string_view bytes;
  };
  std::string own_;
  std::vector<Borrowed> borrowed_;
  std::uint64_t borrowedBytes_ = 0;
};

// Hands a reader the payload bytes that it has not seen yet, in order: a runner's channel.
class PayloadSource {
 public:
  virtual ~PayloadSource() = default;
  // Reads up to `size` bytes (size > 0) into `out`: how many, at least one, or 0 once the
  // source has ended.
  virtual std::size_t readSome(char* out, std::size_t size) = 0;
};

// Reads what a PayloadWriter wrote; every read fails cleanly at the end of the payload.
// The payload is either whole in memory or read from a source as it is decoded: then small
// fields come through a small buffer and long texts go from the source straight into their
// strings, so a payload of hundreds of megabytes is never held twice.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view payload) : rest_(payload) {}
  // The next `length` bytes of `source`, which must outlive the reader. After a failed
  // read the source's position within the payload is unknown.
  PayloadReader(PayloadSource& source, std::uint64_t length);

  [[nodiscard]] std::expected<std::uint8_t, ChannelError> u8(std::string_view what);
  [[nodiscard]] std::expected<std::uint64_t, ChannelError> u64(std::string_view what);
  [[nodiscard]] std::expected<double, ChannelError> f64(std::string_view what);
  [[nodiscard]] std::expected<std::string, ChannelError> bytes(std::string_view what);
  // The same into `value`, whose storage is used again.
  [[nodiscard]] std::expected<void, ChannelError> bytesInto(std::string& value,
                                                            std::string_view what);
  // A count of items that each take at least `minItemSize` bytes: larger counts than the
  // payload can hold fail before anything is allocated for them.
  [[nodiscard]] std::expected<std::uint64_t, ChannelError> count(std::string_view what,
                                                                 std::size_t minItemSize);
  // Fails unless the whole payload was read.
  [[nodiscard]] std::expected<void, ChannelError> finish() const;
  // True when the source ended before the payload did (the peer went away).
  [[nodiscard]] bool sourceEnded() const { return sourceEnded_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Makes at least `size` (at most 8) bytes readable in rest_; false when the payload or
  // the source ends first.
  bool fill(std::size_t size);
  [[nodiscard]] std::uint64_t remaining() const { return rest_.size() + unread_; }

  std::string_view rest_;  // read from the payload, not yet decoded
  PayloadSource* source_ = nullptr;
  std::uint64_t unread_ = 0;    // payload bytes still in the source
  std::size_t bufferSize_ = 0;  // kBufferSize, or less for a shorter payload
  std::unique_ptr<char[]> buffer_;
  bool sourceEnded_ = false;
};

}  // namespace quillantra
