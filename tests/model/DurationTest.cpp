/*
 * Checks the reading of a length of time from text into seconds, with a reason for each refusal,
 * and the writing of seconds back as text that reads as the same number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Duration.h"

TEST(Duration, ReadsUnitsAndRefusesWithAReason) {
  struct Case {
    const char* text;
    double seconds;  // NAN: refused
  };
  // Blanks and capitals are accepted: " 1.5 D " is 1.5 × 86400 = 129600 s. A bare number counts as
  // seconds.
  const Case cases[] = {
      {"90s", 90},       {"30m", 1800},     {"36h", 129600},   {"7d", 604800},
      {"2w", 1209600},   {"3600", 3600},    {"0", 0},          {" 1.5 D ", 129600},
      {"all", INFINITY}, {"ALL", INFINITY}, {"abc", NAN},      {"-3d", NAN},
      {"nan", NAN},      {"1e400", NAN},    {"7x", NAN},       {"", NAN},
      {"7dd", NAN},      {"inf", NAN},      {"0x10", NAN},     {"1e400s", NAN},
  };
  for (const Case& c : cases) {
    const DurationReading reading = readDuration(c.text, true);
    if (std::isnan(c.seconds)) {
      EXPECT_FALSE(reading.seconds) << c.text;
      EXPECT_FALSE(reading.reason.empty()) << c.text;
    } else {
      ASSERT_TRUE(reading.seconds) << c.text << ": " << reading.reason;
      EXPECT_EQ(*reading.seconds, c.seconds) << c.text;
    }
  }
  EXPECT_FALSE(readDuration("all", false).seconds);
}

TEST(Duration, TextReadsBackAsTheSameLength) {
  for (double seconds : {0.0, 1.0, 90.0, 1800.0, 129600.0, 604800.0, 1209600.0, 0.1, 1.0 / 3.0,
                         86400.5, double(INFINITY)}) {
    const std::string text = durationText(seconds);
    const DurationReading back = readDuration(text, true);
    ASSERT_TRUE(back.seconds) << text;
    EXPECT_EQ(*back.seconds, seconds) << text;
  }
  // The largest unit that divides evenly is used: 604800 s is one week, 129600 s is 1.5 days and
  // so 36 hours, 90 s is no whole minute.
  EXPECT_EQ(durationText(604800), "1w");
  EXPECT_EQ(durationText(129600), "36h");
  EXPECT_EQ(durationText(90), "90s");
}
