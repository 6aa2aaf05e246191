/*
 * Converts between a count of seconds and a text of days and clock time. Writing splits the whole
 * seconds by division; reading takes parts off the front of a string_view that the helpers shorten
 * as they go. elapsedFromText() trims the text, tries it as a plain number, then takes an optional
 * day part and hands the rest to clockSeconds(), which must use up all of it.
 */
#include "platform/ElapsedTimeText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/TimeText.h"

std::optional<std::string> elapsedTimeText(double seconds) {
  // The bound keeps the cast to int64_t in range; NaN needs the isfinite test, since it would pass
  // the comparison.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return std::nullopt;
  const bool negative = seconds < 0.0;
  const int64_t whole = static_cast<int64_t>(std::floor(std::fabs(seconds)));
  // For 808456 seconds, 9 days take 777600 and leave 30856, which prints as 08:34:16.
  const int64_t days = whole / 86400;
  const int64_t rest = whole % 86400;
  char text[64];
  std::snprintf(text, sizeof text, "%sday %lld %02d:%02d:%02d", negative ? "-" : "",
                static_cast<long long>(days), static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return std::string(text);
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

void skipSpaces(std::string_view& text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
}

// Digits at the start of the text, taken off it; nothing when there are none
// or too many.
std::optional<int64_t> digits(std::string_view& text, size_t most) {
  size_t count = 0;
  int64_t value = 0;
  while (count < text.size() && text[count] >= '0' && text[count] <= '9') {
    if (count == most) return std::nullopt;
    value = value * 10 + (text[count] - '0');
    ++count;
  }
  if (count == 0) return std::nullopt;
  text.remove_prefix(count);
  return value;
}

// "HH:mm:ss" or "mm:ss", the whole of the text.
std::optional<int64_t> clockSeconds(std::string_view text) {
  int64_t parts[3];
  size_t count = 0;
  for (;;) {
    const std::optional<int64_t> part = digits(text, 2);
    // A fourth part is refused here, before it could be written past the end of parts.
    if (!part || count == 3) return std::nullopt;
    parts[count++] = *part;
    if (text.empty()) break;
    if (text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
  }
  if (count < 2) return std::nullopt;
  const int64_t hours = count == 3 ? parts[0] : 0;
  // Counting from the end lets both forms share this line: "34:16" gives 34 minutes and 16
  // seconds, 2056 in all.
  const int64_t minutes = parts[count - 2], secs = parts[count - 1];
  if (hours > 23 || minutes > 59 || secs > 59) return std::nullopt;
  return hours * 3600 + minutes * 60 + secs;
}

}  // namespace

std::optional<double> elapsedFromText(std::string_view text) {
  skipSpaces(text);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (const std::optional<double> plain = secondsFromNumberText(text)) return plain;
  int64_t total = 0;
  if (text.size() >= 3 && (text[0] == 'd' || text[0] == 'D') && (text[1] == 'a' || text[1] == 'A') &&
      (text[2] == 'y' || text[2] == 'Y')) {
    text.remove_prefix(3);
    skipSpaces(text);
    // Nine digits at most keep the product below 8.64e13, which fits int64_t and is exact as a
    // double.
    const std::optional<int64_t> days = digits(text, 9);
    if (!days) return std::nullopt;
    total = *days * 86400;
    skipSpaces(text);
    if (text.empty()) return static_cast<double>(total);
  }
  const std::optional<int64_t> clock = clockSeconds(text);
  if (!clock) return std::nullopt;
  return static_cast<double>(total + *clock);
}
