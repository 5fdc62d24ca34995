// SPDX-License-Identifier: MIT
#include "quillantra/presentation/release_date_formatter.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>
#include <thread>
#include <vector>

namespace quillantra {
namespace {

// Sets the process's default locale and time zone for one test and restores them after.
class ReleaseDateFormatterTest : public ::testing::Test {
 protected:
  // The defaults must be saved before use() replaces them. Each test then starts from US English
  // and UTC, whatever the machine is set to.
  void SetUp() override {
    savedLocale_ = icu::Locale::getDefault();
    savedZone_.reset(icu::TimeZone::createDefault());
    use("en_US", "UTC");
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale_, status);
    // setDefault copies the zone, so savedZone_ keeps its own object.
    icu::TimeZone::setDefault(*savedZone_);
  }
  // A failed ASSERT returns from this function only: the zone stays as it was and the calling test
  // goes on.
  static void use(const char* locale, const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // adoptDefault takes ownership of the new zone, so it must not be deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
  }
  // Midnight UTC of 2024-05-20, plus an offset in hours.
  static Date may20(double hours = 0) {
    return Date(std::chrono::duration<double>(1716163200.0 + hours * 3600));
  }

  icu::Locale savedLocale_;
  std::unique_ptr<icu::TimeZone> savedZone_;
};

TEST_F(ReleaseDateFormatterTest, MediumDateWithoutTimeInTheLocaleAtTheMomentOfFormatting) {
  EXPECT_EQ(formatReleaseDate(may20()), "May 20, 2024");
  use("de_DE", "UTC");
  EXPECT_EQ(formatReleaseDate(may20()), "20.05.2024");
  // The locale's calendar is part of the locale.
  use("en_US@calendar=buddhist", "UTC");
  // The Buddhist calendar counts 543 years more: 2024 + 543 = 2567.
  EXPECT_EQ(formatReleaseDate(may20()), "May 20, 2567 BE");
  use("en_US", "UTC");
  // Back to the first locale, whose text must return although other locales have formatted the
  // same date since.
  EXPECT_EQ(formatReleaseDate(may20()), "May 20, 2024");
}

TEST_F(ReleaseDateFormatterTest, UsesTheCurrentTimeZone) {
  // Local midnight in New York is 04:00 UTC in May.
  use("en_US", "America/New_York");
  EXPECT_EQ(formatReleaseDate(may20(4)), "May 20, 2024");
  // 03:30 UTC is 23:30 of the previous day in New York, four hours behind UTC in May.
  EXPECT_EQ(formatReleaseDate(may20(3.5)), "May 19, 2024");
  use("en_US", "UTC");
  // The same instant as just before, so a text kept from the New York zone would show up here as
  // May 19.
  EXPECT_EQ(formatReleaseDate(may20(3.5)), "May 20, 2024");
}

TEST_F(ReleaseDateFormatterTest, DatesOutOfRangeGiveTextNotACrash) {
  // The infinities and NaN are not finite and give an empty text early. 1e300 is finite and goes
  // further; only the absence of a crash is checked.
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
  for (double seconds : values) {
    (void)formatReleaseDate(Date(std::chrono::duration<double>(seconds)));
  }
}

TEST_F(ReleaseDateFormatterTest, ConcurrentFormattingGivesWholeTexts) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong = 0;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // Adding t makes neighbouring threads ask for different dates at the same step, so
        // mixed-up texts would show.
        const bool may = (i + t) % 2 == 0;
        // 31 days after May 20 is June 20.
        const std::string text = formatReleaseDate(may ? may20() : may20(24 * 31));
        if (text != (may ? "May 20, 2024" : "Jun 20, 2024")) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace quillantra
