#include "platform/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace {

// The "C" locale, made once: strtod must not take the decimal point from
// the environment (QApplication sets the process's locale from it).
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

int32_t intFromText(std::string_view text) {
  const std::string terminated(text);
  const long long value = std::strtoll(terminated.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double cLocaleStrtod(const char* start, char** end) { return strtod_l(start, end, cLocale()); }

double doubleFromText(std::string_view text) {
  const std::string terminated(text);
  return cLocaleStrtod(terminated.c_str(), nullptr);
}

std::string textFromInt(int32_t value) { return std::to_string(value); }

namespace {

// The shortest scientific form with its exponent written plainly: to_chars
// pads the exponent to two digits and signs it ("3e-04", "1e+20"); "3e-4"
// and "1e20" read back the same.
std::string shortestScientific(float value) {
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;  // inf, nan
  std::string mantissa = text.substr(0, e);
  const bool negative = text[e + 1] == '-';
  size_t digits = e + 2;
  while (digits + 1 < text.size() && text[digits] == '0') ++digits;
  return mantissa + (negative ? "e-" : "e") + text.substr(digits);
}

std::string shortestFixed(float value) {
  char buffer[128];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string textFromFloat(float value) {
  if (std::isnan(value) || std::isinf(value)) return shortestFixed(value);
  // Of the shortest fixed and scientific forms, the shorter; fixed when
  // both are as long. Both hold the fewest significant digits that read
  // back as the same float when read as a float. The fields read a double
  // and narrow it; that double rounding could in principle move a form that
  // lies extremely near the midpoint of two floats onto the other float, so
  // the form is checked, and longer ones are tried until one comes back
  // right (nine significant digits always do).
  const std::string fixed = shortestFixed(value);
  const std::string scientific = shortestScientific(value);
  std::string text = scientific.size() < fixed.size() ? scientific : fixed;
  char buffer[64];
  for (int precision = 9; precision <= 17; ++precision) {
    if (static_cast<float>(doubleFromText(text)) == value) break;
    const std::to_chars_result result = std::to_chars(
        buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    text.assign(buffer, result.ptr);
  }
  return text;
}
