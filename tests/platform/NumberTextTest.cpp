// How the panel's text fields read numbers and show floats.

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/NumberText.h"

// Reading skips leading blanks, takes a sign and digits, and stops at the first other character:
// "12.9" gives 12, "1e3" gives 1, and "0x1F" gives the 0 before the x. In "- 5" no digit follows
// the sign, so the result is 0. Values beyond 32 bits stop at the nearer limit.
TEST(NumberText, IntReadingTakesTheLeadingIntegerAndSaturates) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},        {"  -7 apples", -7},    {"+3", 3},
      {"12.9", 12},      {"1e3", 1},             {"0x1F", 0},
      {"apples", 0},     {"", 0},                {"- 5", 0},
      {"2147483647", INT32_MAX},                 {"2147483648", INT32_MAX},
      {"99999999999999999999999", INT32_MAX},    {"-2147483649", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(intFromText(c.text), c.value) << '"' << c.text << '"';
}

// Unlike the integer reading, this one takes exponents and hexadecimal: "0x1p-2" is 1 times 2 to
// the power -2, or 0.25. "e5" has no digits before its exponent and gives 0.
TEST(NumberText, DoubleReadingTakesTheLeadingNumberAndSaturates) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"2.5", 2.5},       {"  -0.25e2 and more", -25.0}, {".5", 0.5},
      {"5.", 5.0},        {"1,5", 1.0},                  {"0x1p-2", 0.25},
      {"apples", 0.0},    {"", 0.0},                     {"e5", 0.0},
      {"1e400", infinity}, {"-1e400", -infinity},        {"inf", infinity},
  };
  for (const auto& c : cases) EXPECT_EQ(doubleFromText(c.text), c.value) << '"' << c.text << '"';
  // NaN is unequal even to itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(doubleFromText("nan")));
}

TEST(NumberText, ReadingIgnoresTheLocalesDecimalComma) {
  // QApplication takes the process's locale from the environment; a comma
  // locale must not change what "0.5" means.
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
  const char* set = nullptr;
  for (const char* name : locales) {
    // Setting a locale is not enough: C.UTF-8 may well be installed, but its decimal point is a
    // dot, which would prove nothing here.
    if (std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      set = name;
      break;
    }
  }
  if (set == nullptr) {
    // The loop may have left a dot locale set, and GTEST_SKIP returns from the test, so the locale
    // is put back first.
    std::setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  // A reading that followed the locale would stop at the dot and give 0.
  EXPECT_EQ(doubleFromText("0.5"), 0.5);
  EXPECT_EQ(textFromFloat(0.5f), "0.5");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberText, FloatsShowInTheirShortestForm) {
  // The shorter of plain and exponent notation wins, and plain wins a tie: 0.01 stays "0.01"
  // because "1e-2" is just as long, while 0.001 becomes "1e-3". Exponents carry no plus sign or
  // leading zero. The smallest subnormal is about 1.4e-45, but "1e-45" is enough to read it back.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.5f, "0.5"},          {2.0f, "2"},          {0.0003f, "3e-4"},
      {0.00004f, "4e-5"},     {0.1f, "0.1"},        {0.01f, "0.01"},
      {0.001f, "1e-3"},       {1e20f, "1e20"},      {-1.5e-10f, "-1.5e-10"},
      {123456.7f, "123456.7"}, {16777216.0f, "16777216"}, {0.0f, "0"},
      {-0.0f, "-0"},          {std::numeric_limits<float>::infinity(), "inf"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
  };
  for (const auto& c : cases) EXPECT_EQ(textFromFloat(c.value), c.text) << c.value;
}

TEST(NumberText, EveryShownFloatReadsBackAsTheSameFloat) {
  // A sweep across all exponents and many mantissas, subnormals included:
  // the text read as a double and narrowed gives the very float back, and
  // it is never longer than the shortest round trip form in either
  // notation.
  int checked = 0;
  // The counter has 64 bits because a 32-bit one would wrap around and never pass the end. The
  // step is 15 less than 65536, so the low bits shift from one pattern to the next, and each
  // exponent, with its 2^23 patterns, is met about 128 times.
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 65521) {
    const uint32_t pattern = static_cast<uint32_t>(bits);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    if (std::isnan(value)) continue;
    const std::string text = textFromFloat(value);
    const float back = static_cast<float>(doubleFromText(text));
    // Comparing bytes tells -0 from 0, which == would not.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text << " for bits " << pattern;
    char buffer[64];
    // Both calls write to the same buffer, as just the lengths they return matter. std::to_chars
    // writes at least two exponent digits ("3e-04"), so "3e-4" comes in below this bound.
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const auto plain = std::to_chars(buffer, buffer + sizeof buffer, value);
    ASSERT_LE(text.size(), static_cast<size_t>(std::min(fixed.ptr, plain.ptr) - buffer)) << text;
    ++checked;
  }
  // The sweep makes 65552 patterns, of which about 256 are NaN and skipped.
  EXPECT_GT(checked, 60000);
}
