// SPDX-License-Identifier: MIT
#include "quillantra/manifest/internal/manifest_date.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quillantra/decoding/internal/json_text.h"

namespace quillantra {
namespace {

// Checks the date reader against fixed epoch seconds in several time zones, then its refusals, its
// independence from the locale, its use from many threads and the errors of the JSON form. The
// time zone is state of the whole process, so the fixture saves and restores it, and each test
// picks its zone before it parses.
Date at(int64_t secondsSinceEpoch) { return Date(std::chrono::seconds(secondsSinceEpoch)); }

// Seconds since the epoch, which failure messages print readably.
std::optional<double> seconds(std::optional<Date> date) {
  // Keeps a refused date as no value, so that it can be compared with std::nullopt directly.
  if (!date) return std::nullopt;
  return date->time_since_epoch().count();
}

// Sets ICU's default time zone for one test and restores the previous one afterwards.
class HostZone : public ::testing::Test {
 protected:
  // createDefault hands over a new zone object, which saved_ then owns.
  void SetUp() override { saved_.reset(icu::TimeZone::createDefault()); }
  // setDefault copies the zone, so saved_ still owns and frees its own.
  void TearDown() override { icu::TimeZone::setDefault(*saved_); }
  static void use(const char* zoneID) {
    // adoptDefault takes ownership of the new zone. ICU answers an unknown ID with a zone that
    // behaves like GMT, not with null, so a misspelled name shows up only as wrong seconds.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zoneID));
  }

 private:
  std::unique_ptr<icu::TimeZone> saved_;
};

TEST_F(HostZone, ReadsTheFirstInstantOfTheDayInTheHostZone) {
  struct Case {
    const char* zone;
    const char* text;
    int64_t expected;
  };
  // Each number is UTC midnight less the zone's offset at that moment. Berlin on 2021-03-04 is one
  // hour ahead, 1614816000 - 3600 = 1614812400; on 2021-07-01 it is two, 1625097600 - 7200 =
  // 1625090400. In Havana the second midnight would be 3600 seconds later than the one expected.
  const Case cases[] = {
      {"UTC", "1970-01-01", 0},
      {"UTC", "2021-03-04", 1614816000},
      {"UTC", "2000-02-29", 951782400},
      {"UTC", "0001-01-01", -62135596800},
      {"UTC", "9999-12-31", 253402214400},
      // Proleptic: no ten-day jump where the Julian calendar used to end.
      {"UTC", "1582-10-10", -12219724800},
      {"Europe/Berlin", "2021-03-04", 1614812400},
      {"Europe/Berlin", "2021-07-01", 1625090400},
      // The clocks jump from 00:00 to 01:00: the day starts at the jump.
      {"America/Sao_Paulo", "2018-11-04", 1541300400},
      {"America/Sao_Paulo", "2018-11-03", 1541214000},
      // The clocks go back from 00:00 to 23:00 the evening before.
      {"America/Sao_Paulo", "2019-02-17", 1550372400},
      // The clocks go back from 01:00 to 00:00: the first of the two midnights.
      {"America/Havana", "2021-11-07", 1636257600},
  };
  for (const auto& c : cases) {
    // The zone changes between parses on one thread, so a calendar that kept its earlier zone
    // would fail the later cases.
    use(c.zone);
    EXPECT_EQ(seconds(parseIsoDate(c.text)), c.expected) << c.zone << " " << c.text;
  }
}

TEST_F(HostZone, RefusesEverythingButAnExistingDayInTheExactPattern) {
  use("UTC");
  // The texts fail at different checks: wrong length, wrong separators, days that do not exist,
  // and characters that are not ASCII digits. "+021-03-04" has ten bytes and both dashes in place,
  // so only the digit check stops it. "1900-02-29" is the century case, the counterpart of the
  // accepted "2000-02-29".
  for (std::string_view text : {"",
                                "2021-3-4",
                                "2021-03-4",
                                "21-03-04",
                                "02021-03-04",
                                "04.03.2021",
                                "04-03-2021",
                                "2021/03/04",
                                "2021.03.04",
                                "20210304",
                                "2021-03-04T00:00:00Z",
                                "2021-03-04 10:00",
                                " 2021-03-04",
                                "2021-03-04 ",
                                "2021-03-04\n",
                                "2021-13-01",
                                "2021-00-10",
                                "2021-01-00",
                                "2021-01-32",
                                "2021-02-29",
                                "1900-02-29",
                                "2021-04-31",
                                "+021-03-04",
                                "-021-03-04",
                                "2021-+3-04",
                                "\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA1-03-04",
                                "２０２１-03-04"}) {
    EXPECT_EQ(seconds(parseIsoDate(text)), std::nullopt) << text;
  }
}

TEST_F(HostZone, IgnoresTheCalendarOfTheUsersLocale) {
  use("UTC");
  // The fixture looks after the time zone only, so the test keeps the previous locale itself.
  const icu::Locale saved = icu::Locale::getDefault();
  for (const char* locale : {"th_TH@calendar=buddhist", "ja_JP@calendar=japanese"}) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(seconds(parseIsoDate("2021-03-04")), 1614816000) << locale;
    // A thread whose calendar is first made under this locale reads the same.
    std::optional<double> fresh;
    // Joining at once makes the thread's write to fresh complete before it is read.
    std::thread([&] { fresh = seconds(parseIsoDate("2021-03-04")); }).join();
    EXPECT_EQ(fresh, 1614816000) << locale;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(saved, status);
}

TEST_F(HostZone, ParsesConcurrently) {
  // Set before the first thread starts, since the default zone is shared by all of them.
  use("Europe/Berlin");
  struct Case {
    std::string text;
    std::optional<Date> expected;
  };
  // The last case is negative because midnight in Berlin was 23:00 UTC on the day before, an hour
  // ahead of the epoch.
  const std::vector<Case> cases = {{"2021-03-04", at(1614812400)},
                                   {"2021-07-01", at(1625090400)},
                                   {"2021-02-30", std::nullopt},
                                   {"1970-01-01", at(-3600)}};
  // One slot per thread, so the counters need no lock.
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Starting at t makes neighbouring threads work on different texts, which would expose a
        // calendar shared between them.
        const Case& c = cases[(t + i) % cases.size()];
        if (parseIsoDate(c.text) != c.expected) ++failures[t];
      }
    });
  }
  // The threads use cases and failures by reference, so they must end before the totals are read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST_F(HostZone, JsonReadingNamesTheRefusedText) {
  use("UTC");
  // Takes raw JSON, so the quotes inside the raw literals below are part of the value.
  const auto read = [](std::string_view text) {
    // A document that does not parse throws here, which fails the test.
    const auto tree = parseJsonTree(R"({"releaseDate": )" + std::string(text) + "}");
    return decodeIsoDate(*JsonReader(tree.value()).required("releaseDate"));
  };
  EXPECT_EQ(seconds(read(R"("2021-03-04")").value()), 1614816000);
  EXPECT_EQ(read(R"("04.03.2021")").error(),
            (DecodingError{DecodingError::Kind::dataCorrupted,
                           {"releaseDate"},
                           "Cannot decode ISO date string: 04.03.2021"}));
  // Without quotes the value is a number, which is refused for its type before any date is parsed.
  EXPECT_EQ(read("20210304").error(), (DecodingError{DecodingError::Kind::typeMismatch,
                                                     {"releaseDate"},
                                                     "expected a string, found a number"}));
}

}  // namespace
}  // namespace quillantra
