#include "platform/DateReader.h"

#include <cerrno>
#include <ctime>

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads `count` digits at `at`; -1 when any is not a digit.
int digits(std::string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<double> localTimeToSeconds(int year, int month, int day, int hour, int minute,
                                         int second) {
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  errno = 0;
  time_t seconds = mktime(&fields);
  // -1 is also a valid moment (23:59:59 UTC on 1969-12-31); mktime then
  // leaves errno alone and fills in the weekday.
  if (seconds == static_cast<time_t>(-1) && (errno != 0 || fields.tm_wday < 0)) {
    return std::nullopt;
  }
  return static_cast<double>(seconds);
}

std::optional<double> DateReader::read(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }

  const int64_t dayKey = (static_cast<int64_t>(year) * 12 + (month - 1)) * 31 + (day - 1);
  const Span& whole = lookup(days_, dayKey, year, month, day, 0, 23, 86400);
  if (whole.uniform) {
    return static_cast<double>(whole.start + hour * 3600 + minute * 60 + second);
  }
  const Span& part = lookup(hours_, dayKey * 24 + hour, year, month, day, hour, hour, 3600);
  if (part.uniform) return static_cast<double>(part.start + minute * 60 + second);
  return localTimeToSeconds(year, month, day, hour, minute, second);
}

const DateReader::Span& DateReader::lookup(std::array<Span, 512>& cache, int64_t key, int year,
                                           int month, int day, int hour, int lastHour,
                                           int64_t length) {
  Span& span = cache[static_cast<size_t>(key) % cache.size()];
  if (span.key != key) {
    std::optional<double> first = localTimeToSeconds(year, month, day, hour, 0, 0);
    std::optional<double> last = localTimeToSeconds(year, month, day, lastHour, 59, 59);
    span.key = key;
    span.uniform = first && last && *last - *first == static_cast<double>(length - 1);
    span.start = span.uniform ? static_cast<int64_t>(*first) : 0;
  }
  return span;
}
