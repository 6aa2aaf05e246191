#include "platform/DateReader.h"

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
  const std::optional<int64_t> seconds = zone_.toSeconds(CivilTime{year, month, day, hour, minute, second});
  if (!seconds) return std::nullopt;
  return static_cast<double>(*seconds);
}

const DateReader::Span& DateReader::lookup(std::array<Span, 512>& cache, int64_t key, int year,
                                           int month, int day, int hour, int lastHour,
                                           int64_t length) const {
  Span& span = cache[static_cast<size_t>(key) % cache.size()];
  if (span.key != key) {
    const std::optional<int64_t> first = zone_.toSeconds(CivilTime{year, month, day, hour, 0, 0});
    const std::optional<int64_t> last = zone_.toSeconds(CivilTime{year, month, day, lastHour, 59, 59});
    span.key = key;
    span.uniform = first && last && *last - *first == length - 1 && zone_.sameOffsetBetween(*first, *last);
    span.start = span.uniform ? *first : 0;
  }
  return span;
}
