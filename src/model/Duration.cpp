/*
 * Turns a typed length of time into seconds, and seconds back into text. Reading trims the text,
 * settles "all", then marks out the number by hand before converting it, so that what follows can
 * be nothing or one unit letter. Writing goes the other way over the same unit table, trying whole
 * counts first and plain digits last. No state is kept between calls.
 */
#include "model/Duration.h"

#include <cctype>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>

#include "platform/NumberText.h"

namespace {

struct Unit {
  char letter;
  double seconds;
};
// Largest first: durationText takes the first that divides evenly.
constexpr Unit kUnits[] = {{'w', 604800.0}, {'d', 86400.0}, {'h', 3600.0}, {'m', 60.0}, {'s', 1.0}};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

DurationReading refused(std::string reason) { return DurationReading{std::nullopt, std::move(reason)}; }

bool isAll(std::string_view text) {
  if (text.size() != 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != "all"[i]) return false;
  }
  return true;
}

}  // namespace

DurationReading readDuration(std::string_view text, bool allowAll) {
  const std::string_view body = trimmed(text);
  if (body.empty()) return refused("no duration given");
  if (isAll(body)) {
    if (!allowAll) return refused("\"all\" is not a length here");
    return DurationReading{std::numeric_limits<double>::infinity(), {}};
  }
  // Only plain decimal numbers: strtod would also take "nan", "inf" and
  // hexadecimal, none of which is a length anyone types.
  const unsigned char lead = static_cast<unsigned char>(body.front());
  if (lead == '-') return refused("a duration cannot be negative");
  if (!std::isdigit(lead) && lead != '.' && lead != '+') {
    return refused("a duration is a number of seconds or a number with a unit s, m, h, d or w");
  }
  // The number: digits with a point and an exponent, nothing else.
  size_t length = body.front() == '+' ? 1 : 0;
  auto digitsFrom = [&](size_t at) {
    while (at < body.size() && std::isdigit(static_cast<unsigned char>(body[at]))) ++at;
    return at;
  };
  const size_t whole = digitsFrom(length);
  size_t numberEnd = whole;
  // At least one digit must stand before or after the point: "5." and ".5" pass, "." and "+" are
  // refused.
  bool anyDigit = whole > length;
  if (numberEnd < body.size() && body[numberEnd] == '.') {
    const size_t fraction = digitsFrom(numberEnd + 1);
    anyDigit = anyDigit || fraction > numberEnd + 1;
    numberEnd = fraction;
  }
  if (!anyDigit) return refused("a duration begins with a number");
  if (numberEnd < body.size() && (body[numberEnd] == 'e' || body[numberEnd] == 'E')) {
    size_t exponent = numberEnd + 1;
    if (exponent < body.size() && (body[exponent] == '+' || body[exponent] == '-')) ++exponent;
    const size_t exponentEnd = digitsFrom(exponent);
    // The exponent joins the number when a digit follows; otherwise the e is left over and refused
    // as a unit. "2e3m" gives 2000 times 60, so 120000 seconds, while "5e" fails on the unit "e".
    if (exponentEnd > exponent) numberEnd = exponentEnd;
  }
  // The copy ends in the null that the conversion needs, and holds nothing of the unit.
  const std::string copy(body.substr(0, numberEnd));
  const double number = cLocaleStrtod(copy.c_str(), nullptr);
  // Infinity means "all" in a result, so an overflowing number such as 1e999 must not get through
  // as one.
  if (!std::isfinite(number)) return refused("the number is too large");
  if (number < 0.0) return refused("a duration cannot be negative");
  std::string_view rest = trimmed(body.substr(numberEnd));
  double scale = 1.0;
  if (!rest.empty()) {
    if (rest.size() != 1) return refused("unknown unit \"" + std::string(rest) + "\" (s, m, h, d or w)");
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(rest.front())));
    bool known = false;
    for (const Unit& unit : kUnits) {
      if (unit.letter == letter) {
        scale = unit.seconds;
        known = true;
      }
    }
    if (!known) return refused("unknown unit \"" + std::string(rest) + "\" (s, m, h, d or w)");
  }
  const double seconds = number * scale;
  // A finite number can still overflow here, as 1e308 weeks does.
  if (!std::isfinite(seconds)) return refused("the number is too large");
  return DurationReading{seconds, {}};
}

std::string durationText(double seconds) {
  if (std::isinf(seconds) && seconds > 0.0) return "all";
  if (seconds == 0.0) return "0";
  if (std::isfinite(seconds) && seconds > 0.0) {
    for (const Unit& unit : kUnits) {
      const double count = seconds / unit.seconds;
      // 129600 is 1.5 days, not a whole count, so it becomes "36h". The upper bound, 2 to the
      // 53rd, keeps the cast in range; the product is compared because the quotient may have been
      // rounded to a whole number.
      if (count >= 1.0 && count < 9007199254740992.0 && count == std::floor(count) &&
          count * unit.seconds == seconds) {
        return std::to_string(static_cast<long long>(count)) + unit.letter;
      }
    }
  }
  // Seconds with the digits that read back exactly.
  char text[64];
  // Seventeen significant digits tell any double from its neighbours, so more are not tried; 0.5
  // stops at one.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, seconds);
    if (cLocaleStrtod(text, nullptr) == seconds) break;
  }
  return text;
}
