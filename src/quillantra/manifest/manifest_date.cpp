// SPDX-License-Identifier: MIT
#include "quillantra/manifest/internal/manifest_date.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>
#include <string>

#include "quillantra/base/internal/try.h"

namespace quillantra {
namespace {

struct CalendarDay {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Reads `count` ASCII digits from `text` at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<CalendarDay> readDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) {
    return std::nullopt;
  }
  return CalendarDay{*year, *month, *day};
}

// One calendar per thread, so that parsing needs no lock of ours; ICU calendars must not be
// shared between threads. Gregorian for all dates (no switch to the Julian calendar in 1582)
// and independent of the locale's preferred calendar.
icu::GregorianCalendar* threadCalendar() {
  thread_local const std::unique_ptr<icu::GregorianCalendar> calendar = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::GregorianCalendar>(status);
    if (U_FAILURE(status)) return std::unique_ptr<icu::GregorianCalendar>();
    made->setGregorianChange(-std::numeric_limits<double>::max(), status);
    if (U_FAILURE(status)) return std::unique_ptr<icu::GregorianCalendar>();
    // Our own check has already refused impossible days; a lenient calendar is what lets a
    // skipped midnight resolve to the next valid time rather than fail.
    made->setLenient(true);
    made->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    made->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return made;
  }();
  return calendar.get();
}

}  // namespace

std::optional<Date> parseIsoDate(std::string_view text) {
  const auto day = readDay(text);
  if (!day) return std::nullopt;
  icu::GregorianCalendar* calendar = threadCalendar();
  if (calendar == nullptr) return std::nullopt;

  // The host's zone as it is now, not as it was when this thread first parsed a date.
  calendar->adoptTimeZone(icu::TimeZone::createDefault());
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, day->year);  // year 0000 is 1 BC
  calendar->set(UCAL_MONTH, day->month - 1);
  calendar->set(UCAL_DATE, day->day);
  calendar->set(UCAL_HOUR_OF_DAY, 0);
  UErrorCode status = U_ZERO_ERROR;
  const UDate millis = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return Date(std::chrono::duration<double>(millis / 1000.0));
}

std::expected<Date, DecodingError> decodeIsoDate(const JsonReader& value) {
  const std::string_view text = QUILLANTRA_TRY(value.stringView());
  const auto date = parseIsoDate(text);
  if (!date) {
    return std::unexpected(
        value.dataCorrupted("Cannot decode ISO date string: " + std::string(text)));
  }
  return *date;
}

}  // namespace quillantra
