// SPDX-License-Identifier: MIT
#pragma once

// The manifest's release date: a calendar date "yyyy-MM-dd" read as the first instant of that
// day in the host's time zone.

#include <expected>
#include <optional>
#include <string_view>

#include "quillantra/decoding/decoding_error.h"
#include "quillantra/decoding/internal/json_reader.h"
#include "quillantra/manifest/date.h"

namespace quillantra {

// Exactly four ASCII digits, '-', two, '-', two, naming a real day of the proleptic Gregorian
// calendar (whatever calendar the user's locale prefers): the start of that day in ICU's
// default time zone, looked up on every call. Where local midnight does not exist (a clock
// change at midnight) the day starts at the first instant after the gap. Anything else (other
// separators or orders, a time part, blanks, month 13, 30 February) gives no value.
// Safe to call from many threads at once.
[[nodiscard]] std::optional<Date> parseIsoDate(std::string_view text);

// A JSON string read by parseIsoDate; a string it refuses fails with dataCorrupted at the
// value's path, described "Cannot decode ISO date string: " followed by the string.
[[nodiscard]] std::expected<Date, DecodingError> decodeIsoDate(const JsonReader& value);

}  // namespace quillantra
