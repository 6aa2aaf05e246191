#include "platform/TimeText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Beyond 2^53 seconds consecutive whole seconds share one double.
constexpr double kLargestSeconds = 9007199254740992.0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `count` digits at `at`, or -1 when the text is shorter or one is no digit.
int digitsAt(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The fields of a date-time text; `offset` is set when the text names its
// zone (seconds east of UTC).
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0.0;
  std::optional<int> offset;
};

// ".d…" at `at`: the fraction and the position after it; the first 15
// digits count (exactly representable with their power of ten), more are
// allowed and passed over.
std::optional<size_t> readFraction(std::string_view text, size_t at, double& fraction) {
  size_t end = at + 1;
  int64_t value = 0;
  double scale = 1.0;
  while (end < text.size() && isDigit(text[end])) {
    if (end - at <= 15) {
      value = value * 10 + (text[end] - '0');
      scale *= 10.0;
    }
    ++end;
  }
  if (end == at + 1) return std::nullopt;
  fraction = static_cast<double>(value) / scale;
  return end;
}

// "Z", "±hh", "±hhmm" or "±hh:mm" filling the rest of the text.
std::optional<int> readZone(std::string_view zone) {
  if (zone == "Z" || zone == "z") return 0;
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
  const int hours = digitsAt(zone, 1, 2);
  int minutes = 0;
  if (zone.size() == 3) {
  } else if (zone.size() == 5) {
    minutes = digitsAt(zone, 3, 2);
  } else if (zone.size() == 6 && zone[3] == ':') {
    minutes = digitsAt(zone, 4, 2);
  } else {
    return std::nullopt;
  }
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
  const int east = hours * 3600 + minutes * 60;
  return zone[0] == '-' ? -east : east;
}

std::optional<DateTime> readDateTime(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  DateTime when;
  when.year = digitsAt(text, 0, 4);
  when.month = digitsAt(text, 5, 2);
  when.day = digitsAt(text, 8, 2);
  if (when.year < 0 || when.month < 1 || when.month > 12 || when.day < 1 ||
      when.day > daysInMonth(when.year, when.month)) {
    return std::nullopt;
  }
  if (text.size() == 10) return when;

  const char mark = text[10];
  if (mark != 'T' && mark != 't' && mark != ' ') return std::nullopt;
  if (text.size() < 16 || text[13] != ':') return std::nullopt;
  when.hour = digitsAt(text, 11, 2);
  when.minute = digitsAt(text, 14, 2);
  if (when.hour < 0 || when.hour > 23 || when.minute < 0 || when.minute > 59) return std::nullopt;
  size_t at = 16;
  if (at < text.size() && text[at] == ':') {
    when.second = digitsAt(text, at + 1, 2);
    if (when.second < 0 || when.second > 59) return std::nullopt;
    at += 3;
    if (at < text.size() && text[at] == '.') {
      std::optional<size_t> end = readFraction(text, at, when.fraction);
      if (!end) return std::nullopt;
      at = *end;
    }
  }
  if (at < text.size()) {
    when.offset = readZone(text.substr(at));
    if (!when.offset) return std::nullopt;
  }
  return when;
}

}  // namespace

int64_t daysFromCivil(int year, int month, int day) {
  // Counted in eras of 400 years from 1 March of year 0, so that the leap
  // day falls at the end of each counted year.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::optional<double> secondsFromNumberText(std::string_view text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a leading '-' but no '+'.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return std::nullopt;
  }
  if (first == last) return std::nullopt;
  double value = 0.0;
  const std::from_chars_result result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
  if (!std::isfinite(value) || std::fabs(value) > kLargestSeconds) return std::nullopt;
  return value;
}

std::optional<double> TimeTextReader::read(std::string_view text) {
  // A date-time begins with four digits and a '-'; anything else can only
  // be a number.
  if (text.size() < 10 || text[4] != '-') return secondsFromNumberText(text);
  std::optional<DateTime> when = readDateTime(text);
  if (!when) return secondsFromNumberText(text);  // "100e-00001" has its '-' there too

  const int64_t day = daysFromCivil(when->year, when->month, when->day);
  const int64_t timeOfDay = when->hour * 3600 + when->minute * 60 + when->second;
  if (!when->offset && !zone_.isUtc()) {
    // Most days keep one offset from UTC throughout: those take it from a
    // cache of days. A day holding a zone change goes to the date reader,
    // which takes it an hour at a time.
    LocalDay& cached = localDays_[static_cast<uint64_t>(day) % localDays_.size()];
    if (!cached.known || cached.day != day) {
      const std::optional<int64_t> first =
          zone_.toSeconds(CivilTime{when->year, when->month, when->day, 0, 0, 0});
      const std::optional<int64_t> last =
          zone_.toSeconds(CivilTime{when->year, when->month, when->day, 23, 59, 59});
      cached.known = true;
      cached.day = day;
      cached.uniform = first && last && *last - *first == 86399 && zone_.sameOffsetBetween(*first, *last);
      cached.start = cached.uniform ? *first : 0;
    }
    if (cached.uniform) return static_cast<double>(cached.start + timeOfDay) + when->fraction;

    // The date reader takes "yyyy-MM-dd HH:mm:ss" alone: the text's own
    // digits, put into that form.
    char stamp[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', ' ',
                      '0', '0', ':', '0', '0', ':', '0', '0'};
    text.copy(stamp, 10);
    if (text.size() >= 16) text.copy(stamp + 11, 5, 11);
    if (text.size() >= 19 && text[16] == ':') text.copy(stamp + 17, 2, 17);
    std::optional<double> seconds = local_.read(std::string_view(stamp, sizeof stamp));
    if (!seconds) return std::nullopt;
    return *seconds + when->fraction;
  }
  const int64_t whole = day * 86400 + timeOfDay - when->offset.value_or(0);
  return static_cast<double>(whole) + when->fraction;
}

std::optional<std::string> dateTimeText(double time, const TimeZone& zone, bool naming) {
  if (!std::isfinite(time)) return std::nullopt;
  const double whole = std::floor(time);
  if (whole < static_cast<double>(std::numeric_limits<time_t>::min()) ||
      whole > static_cast<double>(std::numeric_limits<time_t>::max())) {
    return std::nullopt;
  }
  std::string abbreviation;
  const std::optional<CivilTime> civil = zone.toCivil(static_cast<int64_t>(whole), &abbreviation);
  if (!civil) return std::nullopt;
  // The year as strftime's %Y writes it: as many digits as it has.
  char text[96];
  const int length = std::snprintf(text, sizeof text, "%lld-%02d-%02d %02d:%02d:%02d",
                                   static_cast<long long>(civil->year), civil->month, civil->day,
                                   civil->hour, civil->minute, civil->second);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof text) return std::nullopt;
  std::string shown(text, static_cast<size_t>(length));
  if (naming && !abbreviation.empty()) shown += " " + abbreviation;
  return shown;
}
