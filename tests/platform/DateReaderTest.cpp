/*
 * Compares the seconds DateReader gives for date stamps with expected ones. The first test holds
 * it to known values under UTC, the second to localTimeToSeconds around changes of the clocks.
 * Both set the process's zone before making the reader that serves all their stamps.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "TestSupport.h"
#include "platform/DateReader.h"

using dynnet_test::setTimeZone;

TEST(DateReader, TakesExactlyThePattern) {
  setTimeZone("UTC0");
  DateReader reader;
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  // A refusal is nullopt, so the second before 1970 can be a plain -1.0. 2001-02-29 is refused
  // because 2001 is no leap year; the year "+001" has the right width but a sign among its digits.
  const Case cases[] = {
      {"2001-03-04 10:00:00", 983700000.0},
      {"2004-02-29 23:59:59", 1078099199.0},
      {"1970-01-01 00:00:00", 0.0},
      {"1969-12-31 23:59:59", -1.0},
      {"2001-3-04 10:00:00", std::nullopt},
      {"2001-03-04 10:00", std::nullopt},
      {"2001-03-04 10:00:00 ", std::nullopt},
      {"2001-03-04T10:00:00", std::nullopt},
      {"2001-02-29 10:00:00", std::nullopt},
      {"2001-13-01 10:00:00", std::nullopt},
      {"2001-00-01 10:00:00", std::nullopt},
      {"2001-04-31 10:00:00", std::nullopt},
      {"2001-03-04 24:00:00", std::nullopt},
      {"2001-03-04 10:60:00", std::nullopt},
      {"2001-03-04 10:00:60", std::nullopt},
      {"+001-03-04 10:00:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(reader.read(c.text), c.seconds) << c.text;
}

TEST(DateReader, AgreesWithMktimeAcrossDaylightSavingChanges) {
  // Second Sunday of March and first Sunday of November 2001 in this zone.
  setTimeZone("EST5EDT,M3.2.0,M11.1.0");
  DateReader reader;
  for (const char* day : {"2001-03-11", "2001-11-04", "2001-06-15"}) {
    // These hours enclose both changes: in March the clocks skip from 2:00 to 3:00, in November
    // they show 1:00 to 1:59 twice.
    for (int hour = 0; hour < 5; ++hour) {
      for (int minute = 0; minute < 60; minute += 7) {
        for (int second : {0, 31, 59}) {
          char text[32];
          std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", day, hour, minute, second);
          int year, month, date;
          std::sscanf(day, "%d-%d-%d", &year, &month, &date);
          EXPECT_EQ(reader.read(text), localTimeToSeconds(year, month, date, hour, minute, second))
              << text;
        }
      }
    }
  }
  // 01:59:59 EST is 06:59:59 UTC and 03:00:00 EDT is 07:00:00 UTC: one second apart, not 3601.
  EXPECT_EQ(*reader.read("2001-03-11 03:00:00") - *reader.read("2001-03-11 01:59:59"), 1.0);
}
