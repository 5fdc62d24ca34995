#include "quillantra/presentation/release_date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>

namespace quillantra {

namespace {

// ICU formatters must not format on two threads at once, so the one formatter is used under
// its lock. Formatting under the lock is cheaper than a clone per call, and the screen formats
// one date per plugin whenever it refreshes.
class SharedDateFormatter {
 public:
  std::string string(Date date) {
    const double seconds = date.time_since_epoch().count();
    if (!std::isfinite(seconds)) return {};
    const icu::Locale locale = icu::Locale::getDefault();
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    if (zone) zone->getID(zoneID);

    std::lock_guard lock(mutex_);
    if (!format_ || localeName_ != locale.getName() || zoneID_ != zoneID) {
      format_.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
      localeName_ = locale.getName();
      zoneID_ = zoneID;
    }
    if (!format_) return fallback(seconds);
    icu::UnicodeString text;
    format_->format(seconds * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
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

  std::mutex mutex_;
  std::unique_ptr<icu::DateFormat> format_;
  std::string localeName_;
  icu::UnicodeString zoneID_;
};

}  // namespace

std::string formatReleaseDate(Date date) {
  static SharedDateFormatter formatter;
  return formatter.string(date);
}

}  // namespace quillantra
