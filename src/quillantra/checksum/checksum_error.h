// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "quillantra/export.h"
#include "quillantra/files/file_error.h"
#include "quillantra/pathutils/path.h"

namespace quillantra {

// Why a checksum could not be computed (apart from failed file-system calls, which come as
// FileError). A tagged variant; the alternatives carry what the failure was about.
class QUILLANTRA_EXPORT ChecksumError {
 public:
  // The largest length that the one-shot digest would take is one less than this.
  static constexpr std::int64_t kMaxLength = 4'294'967'295;

  // A text to be digested has no UTF-8 form (its bytes are not well-formed UTF-8).
  struct CannotGetUTF8DataFromString {
    // The text that was to be digested.
    std::string text;
    bool operator==(const CannotGetUTF8DataFromString&) const = default;
  };
  // The bytes to be digested number kMaxLength or more.
  struct DataTooLarge {
    // The number of bytes that were to be digested.
    std::int64_t length;
    // The limit they reached.
    std::int64_t max = kMaxLength;
    bool operator==(const DataTooLarge&) const = default;
  };
  // The file system gives no listing for the folder.
  struct CannotEnumerateFolder {
    // The folder that could not be listed.
    Folder folder;
    bool operator==(const CannotEnumerateFolder&) const = default;
  };
  // The entry to be fingerprinted is a symbolic link.
  struct AttemptedChecksumOnSymbolicLink {
    // The symbolic link.
    Url url;
    bool operator==(const AttemptedChecksumOnSymbolicLink&) const = default;
  };
  // The entry's attributes hold no modification date; all of them are kept for the message.
  struct CannotReadFileModificationDate {
    // The entry whose date is missing.
    Url url;
    // The attributes the file system gave for it, by name.
    std::map<std::string, std::string> attributes;
    bool operator==(const CannotReadFileModificationDate&) const = default;
  };

  // What failed, with its details.
  using Kind = std::variant<CannotGetUTF8DataFromString, DataTooLarge, CannotEnumerateFolder,
                            AttemptedChecksumOnSymbolicLink, CannotReadFileModificationDate>;

  // Implicit from any alternative, so that an alternative converts to the error (and on to a
  // ChecksumFailure) where one is expected.
  template <typename Alternative>
  requires std::is_constructible_v<Kind, Alternative&&> ChecksumError(
      Alternative&& alternative)  // NOLINT(google-explicit-constructor)
      : kind_(std::forward<Alternative>(alternative)) {}

  // What failed, with its details.
  [[nodiscard]] const Kind& kind() const { return kind_; }
  template <typename Alternative>
  // The failure as `Alternative`, or null when it is another kind.
  [[nodiscard]] const Alternative* as() const {
    return std::get_if<Alternative>(&kind_);
  }

  // The file-system path the failure is about, when it is about one.
  [[nodiscard]] std::optional<std::string> path() const;
  // What went wrong, without the path: "is a symbolic link, which a plugin folder must not hold".
  [[nodiscard]] std::string message() const;
  // "/p/link: is a symbolic link, ..."; the message alone when there is no path.
  [[nodiscard]] std::string describe() const;

  bool operator==(const ChecksumError&) const = default;

 private:
  Kind kind_;
};

// How a checksum computation fails: one of its own errors, or a file-system error passed on
// unchanged (an unreadable file, a file removed while the folder was being fingerprinted, a
// sub-folder, which cannot be read as a file).
using ChecksumFailure = std::variant<ChecksumError, FileError>;

// One line naming what failed and where (see ChecksumError::describe).
[[nodiscard]] QUILLANTRA_EXPORT std::string describe(const ChecksumFailure& failure);

}  // namespace quillantra
