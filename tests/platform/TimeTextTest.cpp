/*
 * Checks times in both directions: TimeTextReader turns text into seconds since 1970, and
 * dateTimeText turns seconds into a date on a zone's clock. The tests set the process's zone on
 * purpose to one that differs from the zone passed in, or to the one TimeZone::local() is to pick
 * up. That setting is shared by the whole process, so it has to be made before the local zone is
 * looked up. Refused input shows as nullopt in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "platform/DateReader.h"
#include "platform/TimeText.h"

using dynnet_test::setTimeZone;

namespace {

// Midnight of that day is 1081987200; 5 hours, 56 minutes and 1 second add 21361.
constexpr double k20040415_055601 = 1082008561.0;  // 2004-04-15 05:56:01 UTC

struct Case {
  const char* text;
  std::optional<double> seconds;
};

}  // namespace

TEST(TimeText, ReadsEachFormInUtc) {
  setTimeZone("JST-9");  // must not matter: every text here is read as UTC
  // An offset is subtracted to reach UTC: 00:26:01-05:30 is 05:56:01. A fraction needs seconds
  // before it, so "05:56.5" is refused. The long fraction matches its shortened value because
  // doubles of this size lie about 2.4e-7 apart. 1600 is a leap year and 1900 is not, as a century
  // must divide by 400. Plain numbers are taken at 2^53, 9007199254740992, but no longer at 1e16;
  // hexadecimal, infinities and NaN are refused, although doubleFromText takes them.
  const Case cases[] = {
      {"2004-04-15T05:56:01", k20040415_055601},
      {"2004-04-15t05:56:01", k20040415_055601},
      {"2004-04-15 05:56:01", k20040415_055601},
      {"2004-04-15T05:56", k20040415_055601 - 1},
      {"2004-04-15T05:56:01.25", k20040415_055601 + 0.25},
      {"2004-04-15 05:56:01.5", k20040415_055601 + 0.5},
      {"2004-04-15T05:56:01.1234567890123456789", k20040415_055601 + 0.123456789012345},
      {"2004-04-15T05:56:01Z", k20040415_055601},
      {"2004-04-15T05:56:01.5z", k20040415_055601 + 0.5},
      {"2004-04-15T07:56:01+02:00", k20040415_055601},
      {"2004-04-15T07:56:01+0200", k20040415_055601},
      {"2004-04-15T07:56:01+02", k20040415_055601},
      {"2004-04-15T00:26:01-05:30", k20040415_055601},
      {"2004-04-15T05:56Z", k20040415_055601 - 1},
      {"2004-04-15", 1081987200.0},
      {"1969-12-31T23:59:59Z", -1.0},
      {"1600-02-29", -11670998400.0},
      {"2000-02-29 12:00:00", 951825600.0},
      {"0001-01-01", -62135596800.0},
      {"9999-12-31T23:59:59", 253402300799.0},
      // Plain numbers of seconds.
      {"0", 0.0},
      {"-3.5", -3.5},
      {"+12", 12.0},
      {".5", 0.5},
      {"1e9", 1e9},
      {"1082008561", k20040415_055601},
      {"9007199254740992", 9007199254740992.0},
      {"100e-00001", 10.0},
      // Refused.
      {"", std::nullopt},
      {"1e16", std::nullopt},
      {"-1e16", std::nullopt},
      {"1e400", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"12abc", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"2004-04-31", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2004-13-01", std::nullopt},
      {"2004-00-01", std::nullopt},
      {"2004-4-15", std::nullopt},
      {"2004-04-15T5:56:01", std::nullopt},
      {"2004-04-15T24:00:00", std::nullopt},
      {"2004-04-15T05:60", std::nullopt},
      {"2004-04-15T05:56:60", std::nullopt},
      {"2004-04-15T05:56:01.", std::nullopt},
      {"2004-04-15T05:56.5", std::nullopt},
      {"2004-04-15T05:56:01+24:00", std::nullopt},
      {"2004-04-15T05:56:01+02:60", std::nullopt},
      {"2004-04-15T05:56:01+2", std::nullopt},
      {"2004-04-15T05:56:01+02:0", std::nullopt},
      {"2004-04-15T05:56:01 Z", std::nullopt},
      {"2004-04-15T05:56:01ZZ", std::nullopt},
      {"2004-04-15X05:56:01", std::nullopt},
      {"2004-04-15T", std::nullopt},
      {"2004-04-15 ", std::nullopt},
  };
  // One reader takes all the cases in turn, so a refused text must not affect the reading of the
  // next.
  TimeTextReader reader(TimeZone::utc());
  for (const Case& c : cases) EXPECT_EQ(reader.read(c.text), c.seconds) << c.text;
}

TEST(TimeText, ZoneLessTimesAreLocalAndNamedZonesAreNot) {
  // Eastern time: daylight saving from the second Sunday of March.
  setTimeZone("EST5EDT,M3.2.0,M11.1.0");
  TimeTextReader reader(TimeZone::local());
  // Eastern daylight time is 4 hours behind UTC, so 05:56:01 on the local clock is 09:56:01 UTC, 4
  // * 3600 seconds later than the same digits read as UTC.
  EXPECT_EQ(reader.read("2004-04-15T05:56:01"), k20040415_055601 + 4 * 3600);
  // January 15 lies 91 days before April 15 in the leap year 2004, and standard time is 5 hours
  // behind UTC, not 4.
  EXPECT_EQ(reader.read("2004-01-15 05:56:01.5"), k20040415_055601 - 91 * 86400 + 5 * 3600 + 0.5);
  EXPECT_EQ(reader.read("2004-04-15"), 1081987200.0 + 4 * 3600);
  EXPECT_EQ(reader.read("2004-04-15T05:56"), k20040415_055601 - 1 + 4 * 3600);
  // A Z, an offset or a plain count of seconds already fixes the moment, so the local zone adds
  // nothing.
  EXPECT_EQ(reader.read("2004-04-15T05:56:01Z"), k20040415_055601);
  EXPECT_EQ(reader.read("2004-04-15T07:56:01+02:00"), k20040415_055601);
  EXPECT_EQ(reader.read("1082008561"), k20040415_055601);

  // Across the change of 2001-03-11 the reading agrees with mktime's.
  for (int hour = 0; hour < 5; ++hour) {
    for (int minute : {0, 29, 59}) {
      char text[32];
      std::snprintf(text, sizeof text, "2001-03-11T%02d:%02d:07.25", hour, minute);
      // localTimeToSeconds takes whole seconds, so the quarter second is added to its result
      // below.
      const std::optional<double> expected = localTimeToSeconds(2001, 3, 11, hour, minute, 7);
      ASSERT_TRUE(expected);
      EXPECT_EQ(reader.read(text), *expected + 0.25) << text;
    }
  }
}

// Dates shown: on the clock of the zone given, whatever the process's zone,
// with its abbreviation when asked; nothing where the calendar ends.
TEST(TimeText, DateTimeTextShowsTheGivenZonesClock) {
  // Neither UTC nor Berlin shares this zone's offset, so a text made on the process's clock by
  // mistake would differ.
  setTimeZone("JST-9");
  const std::optional<TimeZone> berlin = TimeZone::named("Europe/Berlin");
  ASSERT_TRUE(berlin);
  // Fractions are rounded down, also before 1970: -0.5 belongs to the second -1, which is 08:59:59
  // in Japan, where cutting toward zero would show 09:00:00. Berlin appears in summer and winter
  // because both its offset and its abbreviation change. The year is neither padded nor held to
  // four digits, so 253402300800, one second after the end of 9999, still has a text. 1e300 and
  // NaN fit no whole number of seconds.
  const struct {
    TimeZone zone;
    double time;
    bool naming;
    std::optional<std::string> text;
  } cases[] = {
      {TimeZone::utc(), k20040415_055601 + 0.75, false, "2004-04-15 05:56:01"},
      {TimeZone::utc(), k20040415_055601, true, "2004-04-15 05:56:01 UTC"},
      {*berlin, k20040415_055601, true, "2004-04-15 07:56:01 CEST"},
      {*berlin, 1072915200.0, true, "2004-01-01 01:00:00 CET"},
      {TimeZone::local(), k20040415_055601, true, "2004-04-15 14:56:01 JST"},
      {TimeZone::local(), -0.5, false, "1970-01-01 08:59:59"},
      {TimeZone::utc(), -62135596800.0, false, "1-01-01 00:00:00"},  // as strftime's %Y
      {TimeZone::utc(), 253402300800.0, false, "10000-01-01 00:00:00"},
      {TimeZone::utc(), 9.0e18, false, std::nullopt},  // the year is beyond an int
      {TimeZone::utc(), 1e300, false, std::nullopt},
      {TimeZone::utc(), std::nan(""), false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dateTimeText(c.time, c.zone, c.naming), c.text) << c.time;
  // The zone outlives the test, so it is set to UTC for whatever runs next in this process.
  setTimeZone("UTC0");
}
