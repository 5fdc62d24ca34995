#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/isolation/channel_error.h"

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
  [[nodiscard]] static std::expected<FrameHeader, ChannelError> decode(
      std::string_view bytes, std::uint64_t maxLength);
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
  static constexpr std::size_t kBorrowFrom = 4096;
  struct Borrowed {
    std::size_t ownOffset;  // where it stands among the copied bytes
    std::string_view bytes;
  };
  std::string own_;
  std::vector<Borrowed> borrowed_;
  std::uint64_t borrowedBytes_ = 0;
};

// Reads what a PayloadWriter wrote; every read fails cleanly at the end of the payload.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view payload) : rest_(payload) {}

  [[nodiscard]] std::expected<std::uint8_t, ChannelError> u8(std::string_view what);
  [[nodiscard]] std::expected<std::uint64_t, ChannelError> u64(std::string_view what);
  [[nodiscard]] std::expected<double, ChannelError> f64(std::string_view what);
  [[nodiscard]] std::expected<std::string, ChannelError> bytes(std::string_view what);
  // A count of items that each take at least `minItemSize` bytes: larger counts than the
  // payload can hold fail before anything is allocated for them.
  [[nodiscard]] std::expected<std::uint64_t, ChannelError> count(std::string_view what,
                                                                 std::size_t minItemSize);
  // Fails unless the whole payload was read.
  [[nodiscard]] std::expected<void, ChannelError> finish() const;

 private:
  std::string_view rest_;
};

}  // namespace quillantra
