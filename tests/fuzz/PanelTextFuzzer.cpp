// Feeds arbitrary text to the panel's readers of numbers and rectangles and
// checks what the panel relies on: whatever is read, the text shown for it
// reads back as the very same value, so that a field always shows what is
// in force. A value that does not come back aborts (a finding).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/NumberText.h"
#include "platform/RectText.h"

namespace {

bool same(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

void expectSame(float read, float back, const char* what) {
  if (!same(read, back)) {
    std::fprintf(stderr, "%s: %a does not read back (%a)\n", what, read, back);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // A float field: read as a double, narrowed, shown, read again.
  const float value = static_cast<float>(doubleFromText(text));
  expectSame(value, static_cast<float>(doubleFromText(textFromFloat(value))), "float field");

  // An int field: shown and read again.
  const int32_t whole = intFromText(text);
  if (intFromText(textFromInt(whole)) != whole) std::abort();

  // A rectangle field: read, shown as stored, read again.
  const Rect rect = rectFromString(text);
  const Rect back = rectFromString(stringFromRect(rect));
  expectSame(rect.origin.x, back.origin.x, "rectangle x");
  expectSame(rect.origin.y, back.origin.y, "rectangle y");
  expectSame(rect.size.width, back.size.width, "rectangle width");
  expectSame(rect.size.height, back.size.height, "rectangle height");
  return 0;
}
