#include "platform/RectText.h"

#include <cctype>

#include "platform/NumberText.h"

namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Where a number may begin: a digit, a sign or a point (strtod decides
// whether one really follows), or a word that starts as "inf" or "nan"
// does. Words are only tried at their start, so that "banana" is not read
// as a NaN.
bool mayStartNumber(const std::string& text, size_t at) {
  const char c = text[at];
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') return true;
  if (at > 0 && isLetter(text[at - 1])) return false;
  return c == 'i' || c == 'I' || c == 'n' || c == 'N';
}

}  // namespace

std::string stringFromRect(const Rect& rect) {
  return "{{" + textFromFloat(rect.origin.x) + ", " + textFromFloat(rect.origin.y) + "}, {" +
         textFromFloat(rect.size.width) + ", " + textFromFloat(rect.size.height) + "}}";
}

Rect rectFromString(std::string_view view) {
  const std::string text(view);
  float numbers[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int found = 0;
  size_t at = 0;
  while (found < 4 && at < text.size()) {
    if (!mayStartNumber(text, at)) {
      ++at;
      continue;
    }
    const char* start = text.c_str() + at;
    char* end = nullptr;
    const double value = cLocaleStrtod(start, &end);
    if (end == start) {
      ++at;
      continue;
    }
    numbers[found++] = static_cast<float>(value);
    at += static_cast<size_t>(end - start);
  }
  return Rect{{numbers[0], numbers[1]}, {numbers[2], numbers[3]}};
}
