// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/channel_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "quillantra/base/internal/try.h"

namespace quillantra {
namespace {

// Turns values into little-endian, length-prefixed bytes and back. A writer gathers small values
// in its own string and notes where long texts belong among them; parts() and joined() put the two
// together in order. A reader takes values in the order they were written, either from bytes in
// memory or by refilling a bounded buffer from a source, and finish() after the last read tells
// whether bytes are left over.
void putU64(char* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t getU64(const char* in) {
  std::uint64_t value = 0;
  // The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the higher
  // bytes where char is signed. The bytes 2C 01 and six zeros give 0x2C + (1 << 8) = 300.
  for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return value;
}

std::unexpected<ChannelError> truncated(std::string_view what) {
  return std::unexpected(ChannelError{"the message ends inside " + std::string(what)});
}

}  // namespace

std::array<char, FrameHeader::kSize> FrameHeader::encode() const {
  std::array<char, kSize> out{};
  out[0] = static_cast<char>(kind);
  putU64(out.data() + 1, length);
  return out;
}

std::expected<FrameHeader, ChannelError> FrameHeader::decode(std::string_view bytes,
                                                             std::uint64_t maxLength) {
  // Bytes after the first nine are ignored, so the view may already hold some of the payload.
  if (bytes.size() < kSize) return truncated("a frame header");
  FrameHeader header{static_cast<std::uint8_t>(bytes[0]), getU64(bytes.data() + 1)};
  if (header.length > maxLength) {
    return std::unexpected(ChannelError{"a frame of " + std::to_string(header.length) +
                                        " bytes exceeds the limit of " +
                                        std::to_string(maxLength)});
  }
  return header;
}

void PayloadWriter::u64(std::uint64_t value) {
  char buffer[8];
  putU64(buffer, value);
  own_.append(buffer, 8);
}

// Sends the bit pattern, so the number crosses without rounding.
void PayloadWriter::f64(double value) { u64(std::bit_cast<std::uint64_t>(value)); }

void PayloadWriter::bytes(std::string_view value) {
  u64(value.size());
  // The length prefix is in own_ by now, so own_.size() below is the place right after it. A text
  // of exactly 4096 bytes is already borrowed.
  if (value.size() < kBorrowFrom) {
    own_.append(value);
    return;
  }
  borrowed_.push_back({own_.size(), value});
  borrowedBytes_ += value.size();
}

// Cuts own_ at each borrowed text's offset and puts the text in between. After bytes() of 10 and
// of 5000 bytes and one u8(), own_ holds 8 + 10 + 8 + 1 = 27 bytes and the long text stands at 26:
// the parts are own_[0, 26), the 5000 bytes and own_[26, 27). Further writes to the writer, or its
// end, invalidate the views into own_.
std::vector<std::string_view> PayloadWriter::parts() const {
  std::vector<std::string_view> parts;
  parts.reserve(2 * borrowed_.size() + 1);
  std::size_t done = 0;
  const std::string_view own(own_);
  for (const Borrowed& piece : borrowed_) {
    if (piece.ownOffset > done) parts.push_back(own.substr(done, piece.ownOffset - done));
    parts.push_back(piece.bytes);
    done = piece.ownOffset;
  }
  if (done < own.size()) parts.push_back(own.substr(done));
  return parts;
}

std::string PayloadWriter::joined() const {
  std::string out;
  out.reserve(size());
  for (std::string_view part : parts()) out.append(part);
  return out;
}

// Reads nothing yet. The buffer is at least 8 bytes even for a shorter payload, so the largest
// request made of fill() has room.
PayloadReader::PayloadReader(PayloadSource& source, std::uint64_t length)
    : source_(&source),
      unread_(length),
      bufferSize_(static_cast<std::size_t>(
          std::min<std::uint64_t>(kBufferSize, std::max<std::uint64_t>(length, 8)))),
      buffer_(std::make_unique_for_overwrite<char[]>(bufferSize_)) {
  rest_ = std::string_view(buffer_.get(), 0);
}

bool PayloadReader::fill(std::size_t size) {
  if (rest_.size() >= size) return true;
  if (!source_ || remaining() < size) return false;
  char* const buffer = buffer_.get();
  // The unread rest moves to the front to make room behind it; the two ranges may overlap, which
  // rules out memcpy.
  std::memmove(buffer, rest_.data(), rest_.size());
  std::size_t held = rest_.size();
  while (held < size) {
    // Capped by unread_, so whatever follows this payload stays in the source.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize_ - held, unread_));
    const std::size_t got = source_->readSome(buffer + held, wanted);
    if (got == 0) {
      sourceEnded_ = true;
      break;
    }
    held += got;
    unread_ -= got;
  }
  rest_ = std::string_view(buffer, held);
  return held >= size;
}

std::expected<std::uint8_t, ChannelError> PayloadReader::u8(std::string_view what) {
  if (!fill(1)) return truncated(what);
  const auto value = static_cast<std::uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return value;
}

std::expected<std::uint64_t, ChannelError> PayloadReader::u64(std::string_view what) {
  if (!fill(8)) return truncated(what);
  const std::uint64_t value = getU64(rest_.data());
  rest_.remove_prefix(8);
  return value;
}

std::expected<double, ChannelError> PayloadReader::f64(std::string_view what) {
  return std::bit_cast<double>(QUILLANTRA_TRY(u64(what)));
}

std::expected<std::string, ChannelError> PayloadReader::bytes(std::string_view what) {
  std::string value;
  auto read = bytesInto(value, what);
  if (!read) return std::unexpected(std::move(read).error());
  return value;
}

std::expected<void, ChannelError> PayloadReader::bytesInto(std::string& value,
                                                           std::string_view what) {
  auto size = u64(what);
  if (!size) return std::unexpected(std::move(size).error());
  // Checked before the cast to size_t and before any text is read. A payload held in memory lies
  // wholly in rest_, so once past this check it never reaches the loop that asks the source.
  if (*size > remaining()) return truncated(what);
  const auto length = static_cast<std::size_t>(*size);
  // What the buffer holds, then the rest straight from the source into the string, which
  // grows with what has arrived (doubling, so each byte is copied about once more), never
  // with what the length claims: a peer that announces a long text and stops costs little.
  const std::size_t buffered = std::min(length, rest_.size());
  value.assign(rest_.data(), buffered);
  rest_.remove_prefix(buffered);
  while (value.size() < length && !sourceEnded_) {
    const std::size_t held = value.size();
    const std::size_t target = std::min(length, std::max(2 * held, kBufferSize));
    value.resize_and_overwrite(target, [&](char* out, std::size_t) {
      std::size_t done = held;
      while (done < target) {
        const std::size_t got = source_->readSome(out + done, target - done);
        if (got == 0) {
          sourceEnded_ = true;
          break;
        }
        done += got;
        unread_ -= got;
      }
      return done;
    });
  }
  // On this failure `value` keeps the part that did arrive.
  if (value.size() < length) return truncated(what);
  return {};
}

std::expected<std::uint64_t, ChannelError> PayloadReader::count(std::string_view what,
                                                                std::size_t minItemSize) {
  const std::uint64_t value = QUILLANTRA_TRY(u64(what));
  // Division avoids the overflow that value * minItemSize could have. With 50 bytes left and 24
  // per item, 50 / 24 = 2, so a count of 3 fails.
  if (minItemSize > 0 && value > remaining() / minItemSize) {
    return std::unexpected(
        ChannelError{"the count of " + std::string(what) + " is larger than the message can hold"});
  }
  return value;
}

std::expected<void, ChannelError> PayloadReader::finish() const {
  if (remaining() != 0) {
    return std::unexpected(
        ChannelError{std::to_string(remaining()) + " bytes follow the end of the message"});
  }
  return {};
}

}  // namespace quillantra
