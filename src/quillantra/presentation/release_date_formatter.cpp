// SPDX-License-Identifier: MIT
#include "quillantra/presentation/release_date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace quillantra {

namespace {

// ICU formatters must not format on two threads at once, so the one formatter is used under
// its lock. A refresh of the screen formats the same release dates again and again, and ICU
// takes microseconds per date, so texts are kept per date until the locale or zone changes.
class SharedDateFormatter {
 public:
  std::string string(Date date) {
    const double seconds = date.time_since_epoch().count();
    if (!std::isfinite(seconds)) return {};
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    if (zone) zone->getID(zoneID);

    std::lock_guard lock(mutex_);
    // The default locale object stays alive while it is the default, so reading its name
    // through the reference is safe.
    const icu::Locale& locale = icu::Locale::getDefault();
    if (!format_ || localeName_ != locale.getName() || zoneID_ != zoneID) {
      format_.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
      localeName_ = locale.getName();
      zoneID_ = zoneID;
      texts_.clear();
    }
    if (!format_) return fallback(seconds);
    if (const auto found = texts_.find(seconds); found != texts_.end()) return found->second;

    icu::UnicodeString text;
    format_->format(seconds * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    if (texts_.size() >= kMaxKeptTexts) texts_.clear();
    texts_.emplace(seconds, utf8);
    return utf8;
  }

 private:
  // Only when ICU has no data at all: the local calendar date as yyyy-MM-dd.
  static std::string fallback(double seconds) {
    // Beyond about three million years the conversion to time_t would overflow.
    if (std::fabs(seconds) > 1e14) return {};
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    if (localtime_r(&whole, &local) == nullptr) return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text, length);
  }

  static constexpr std::size_t kMaxKeptTexts = 4096;

  std::mutex mutex_;
  std::unique_ptr<icu::DateFormat> format_;
  std::unordered_map<double, std::string> texts_;
  std::string localeName_;
  icu::UnicodeString zoneID_;
};

}  // namespace

std::string formatReleaseDate(Date date) {
  // Never destroyed, so that formatting stays safe while the process exits.
  static auto* const formatter = new SharedDateFormatter;
  return formatter->string(date);
}

}  // namespace quillantra
