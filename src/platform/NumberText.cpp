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

double doubleFromText(std::string_view text) {
  const std::string terminated(text);
  return strtod_l(terminated.c_str(), nullptr, cLocale());
}

std::string textFromInt(int32_t value) { return std::to_string(value); }

std::string textFromFloat(float value) {
  // to_chars without a format gives the shortest form, fixed or scientific,
  // that reads back as the same float when read as a float. The fields read
  // a double and narrow it; that double rounding could in principle land a
  // shortest form that lies extremely near the midpoint of two floats on the
  // other float, so each candidate is checked, and longer ones are tried
  // until one comes back right (nine significant digits always do).
  char buffer[64];
  std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (std::isnan(value)) return text;
  for (int precision = 9; precision <= 17; ++precision) {
    if (static_cast<float>(doubleFromText(text)) == value) break;
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                           precision);
    text.assign(buffer, result.ptr);
  }
  return text;
}
