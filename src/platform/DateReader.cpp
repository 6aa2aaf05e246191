/*
 * Turns local time stamps into seconds by checking the form, then the ranges, then looking for a
 * converted span that covers the stamp. read() tries the day's span first, then the hour's, and
 * has the zone convert the single stamp when neither is uniform. lookup() fills both tables on
 * demand, so read() changes the reader, and threads sharing one need a lock around it.
 */
#include "platform/DateReader.h"

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int number(std::string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

std::optional<CivilTime> nativeStampFields(std::string_view text) {
  static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != 19) return std::nullopt;
  for (size_t i = 0; i < 19; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  return CivilTime{number(text, 0, 4), number(text, 5, 2),  number(text, 8, 2),
                   number(text, 11, 2), number(text, 14, 2), number(text, 17, 2)};
}

bool nativeStampInRange(const CivilTime& fields) {
  const int year = static_cast<int>(fields.year);
  // The month is tested before the day because daysInMonth() indexes its table with month - 1; the
  // && keeps a month of 0 or 13 from reaching it.
  return fields.month >= 1 && fields.month <= 12 && fields.day >= 1 &&
         fields.day <= daysInMonth(year, fields.month) && fields.hour >= 0 && fields.hour <= 23 &&
         fields.minute >= 0 && fields.minute <= 59 && fields.second >= 0 && fields.second <= 59;
}

bool isNativeStamp(std::string_view text) {
  const std::optional<CivilTime> fields = nativeStampFields(text);
  return fields && nativeStampInRange(*fields);
}

std::optional<double> DateReader::read(std::string_view text) {
  const std::optional<CivilTime> fields = nativeStampFields(text);
  if (!fields || !nativeStampInRange(*fields)) return std::nullopt;
  const int year = static_cast<int>(fields->year), month = fields->month, day = fields->day;
  const int hour = fields->hour, minute = fields->minute, second = fields->second;

  // Months count as 31 days, so keys have gaps but no two dates share one: 1970-01-02 gives (1970
  // * 12 + 0) * 31 + 1 = 732841, slot 169 of 512. No key is negative, so an unused slot's -1
  // matches none.
  const int64_t dayKey = (static_cast<int64_t>(year) * 12 + (month - 1)) * 31 + (day - 1);
  const Span& whole = lookup(days_, dayKey, year, month, day, 0, 23, 86400);
  if (whole.uniform) {
    return static_cast<double>(whole.start + hour * 3600 + minute * 60 + second);
  }
  const Span& part = lookup(hours_, dayKey * 24 + hour, year, month, day, hour, hour, 3600);
  if (part.uniform) return static_cast<double>(part.start + minute * 60 + second);
  const std::optional<int64_t> seconds = zone_.toSeconds(CivilTime{year, month, day, hour, minute, second});
  if (!seconds) return std::nullopt;
  return static_cast<double>(*seconds);
}

const DateReader::Span& DateReader::lookup(std::array<Span, 512>& cache, int64_t key, int year,
                                           int month, int day, int hour, int lastHour,
                                           int64_t length) const {
  // A different key on the same slot replaces its span, so the returned reference is good only
  // until the next lookup in that table.
  Span& span = cache[static_cast<size_t>(key) % cache.size()];
  if (span.key != key) {
    const std::optional<int64_t> first = zone_.toSeconds(CivilTime{year, month, day, hour, 0, 0});
    const std::optional<int64_t> last = zone_.toSeconds(CivilTime{year, month, day, lastHour, 59, 59});
    span.key = key;
    // A day that loses an hour spans 82799 seconds instead of 86399, so it is not uniform. That
    // outcome is stored as well, which saves converting both ends again for the next stamp of that
    // day.
    span.uniform = first && last && *last - *first == length - 1 && zone_.sameOffsetBetween(*first, *last);
    span.start = span.uniform ? *first : 0;
  }
  return span;
}
