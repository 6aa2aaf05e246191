// The textual form of rectangles that the panel shows and reads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/RectText.h"

TEST(RectText, WritesTheFourNumbersInTheirShortestForm) {
  EXPECT_EQ(stringFromRect({{-0.5f, -0.5f}, {2.0f, 2.0f}}), "{{-0.5, -0.5}, {2, 2}}");
  EXPECT_EQ(stringFromRect({{0.0f, 0.0f}, {1.0f, 1.0f}}), "{{0, 0}, {1, 1}}");
  EXPECT_EQ(stringFromRect({{0.1f, 1e-3f}, {1e20f, -0.0f}}), "{{0.1, 1e-3}, {1e20, -0}}");
}

TEST(RectText, ReadsTheNumbersInOrderAndMissingOnesAreZero) {
  const float inf = std::numeric_limits<float>::infinity();
  // Characters that start no number are passed over, and a fifth number is ignored. A minus starts
  // a new number, so "1-2" is 1 and -2, but the "nan" inside "banana" is not taken as one. Values
  // are narrowed to float: 1e40 becomes infinity, 1e-50 becomes 0, and 0.30000001 is the same
  // float as 0.3.
  const struct {
    const char* text;
    Rect rect;
  } cases[] = {
      {"{{1, 2}, {3, 4}}", {{1, 2}, {3, 4}}},
      {"{{1.5,-2},{3e2,.25}}", {{1.5f, -2}, {300, 0.25f}}},
      {"1 2 3 4 5", {{1, 2}, {3, 4}}},
      {"{{1, 2}}", {{1, 2}, {0, 0}}},
      {"7", {{7, 0}, {0, 0}}},
      {"", {{0, 0}, {0, 0}}},
      {"garbage", {{0, 0}, {0, 0}}},
      {"x1 y2 w3 h4", {{1, 2}, {3, 4}}},
      {"1-2", {{1, -2}, {0, 0}}},
      {"banana 1", {{1, 0}, {0, 0}}},
      {"{{-inf, 1e40}, {1e-50, 2}}", {{-inf, inf}, {0, 2}}},
      {"{{0.1, 0.2}, {0.3, 0.30000001}}", {{0.1f, 0.2f}, {0.3f, 0.3f}}},
  };
  for (const auto& c : cases) EXPECT_EQ(rectFromString(c.text), c.rect) << '"' << c.text << '"';

  // A NaN member would make the rectangles compare unequal, so the members are checked one by one.
  const Rect nan = rectFromString("{{nan, 1}, {2, 3}}");
  EXPECT_TRUE(std::isnan(nan.origin.x));
  EXPECT_EQ(nan.origin.y, 1.0f);
}

TEST(RectText, ReadingBackWhatWasWrittenGivesTheSameRectangle) {
  // The fixed seed gives the same rectangles on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  auto anyFloat = [&random] {
    float value;
    do {
      // Random bits reach subnormals, infinities and both zeros, which a uniform range would
      // hardly meet. About one pattern in 256 is NaN and is drawn again, since text does not keep
      // its bits.
      const uint32_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
    } while (std::isnan(value));
    return value;
  };
  for (int i = 0; i < 20000; ++i) {
    const Rect rect{{anyFloat(), anyFloat()}, {anyFloat(), anyFloat()}};
    const Rect back = rectFromString(stringFromRect(rect));
    // The byte comparison also catches a lost sign of zero; it relies on Rect having no padding.
    ASSERT_EQ(std::memcmp(&back, &rect, sizeof rect), 0) << stringFromRect(rect);
  }
}
