#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/DateReader.h"
#include "platform/TimeText.h"
#include "platform/TimeZone.h"

namespace {

// No answer from mktime.
constexpr int64_t kNone = INT64_MIN;

int64_t mktimeOf(const CivilTime& time) {
  tm fields{};
  fields.tm_year = static_cast<int>(time.year) - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  fields.tm_isdst = -1;
  fields.tm_wday = -1;
  const time_t seconds = mktime(&fields);
  return seconds == static_cast<time_t>(-1) && fields.tm_wday < 0 ? kNone : static_cast<int64_t>(seconds);
}

// What mktime makes of each time in a child process with TZ set to `zone`
// (this process's zone stays as it is). mktime's first guess is the offset
// of its previous call, and a time the clocks show twice comes out at that
// offset; so before each time the child reads the same clock time a day
// earlier, as a file in time order has read the times before the change.
std::vector<int64_t> mktimeInChild(const char* zone, const std::vector<CivilTime>& times) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    setenv("TZ", zone, 1);
    tzset();
    for (const CivilTime& time : times) {
      CivilTime dayBefore = time;
      dayBefore.day -= 1;  // mktime takes day 0 as the last of the month before
      mktimeOf(dayBefore);
      const int64_t seconds = mktimeOf(time);
      if (write(pipeEnds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::vector<int64_t> results;
  int64_t seconds = 0;
  while (read(pipeEnds[0], &seconds, sizeof seconds) == sizeof seconds) results.push_back(seconds);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return results;
}

std::string stampOf(const CivilTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(time.year), time.month,
                time.day, time.hour, time.minute, time.second);
  return text;
}

}  // namespace

// Days on which the clocks change, forward (a gap) and back (an overlap),
// by an hour or, on Lord Howe Island, by half an hour; Sao Paulo's changes
// at midnight. Every time from an hour before the change to an hour after
// it reads as mktime reads it under TZ, through the zone as a value, the
// native stamps' reader and the CSV times' reader alike.
TEST(TimeZone, ReadsLocalTimesAsMktimeAcrossEveryChange) {
  const struct {
    const char* zone;
    CivilTime change;  // the clock time at which the clocks move
  } changes[] = {
      {"Europe/Berlin", {1980, 4, 6, 2, 0, 0}},     {"Europe/Berlin", {2004, 3, 28, 2, 0, 0}},
      {"Europe/Berlin", {2004, 10, 31, 3, 0, 0}},   {"Europe/Berlin", {2018, 10, 28, 3, 0, 0}},
      {"America/Sao_Paulo", {2004, 2, 15, 0, 0, 0}}, {"America/Sao_Paulo", {2004, 11, 2, 0, 0, 0}},
      {"America/Sao_Paulo", {2018, 2, 18, 0, 0, 0}}, {"America/Sao_Paulo", {2018, 11, 4, 0, 0, 0}},
      {"Australia/Lord_Howe", {2004, 3, 28, 2, 0, 0}}, {"Australia/Lord_Howe", {2004, 10, 31, 2, 0, 0}},
      {"Australia/Lord_Howe", {2018, 4, 1, 2, 0, 0}},  {"Australia/Lord_Howe", {2018, 10, 7, 2, 0, 0}},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(std::string(change.zone) + " " + stampOf(change.change));
    const std::optional<TimeZone> zone = TimeZone::named(change.zone);
    ASSERT_TRUE(zone);
    std::vector<CivilTime> times;
    // The hour before the change (the day before, at midnight) and the one
    // after it, every five minutes, at 0 and 59 seconds.
    for (int minutes = -60; minutes < 60; minutes += 5) {
      for (int second : {0, 59}) {
        CivilTime time = change.change;
        int hour = time.hour + (minutes < 0 ? -1 : 0);
        if (hour < 0) {
          hour = 23;
          time.day -= 1;  // every change here falls after the 1st of its month
        }
        time.hour = hour;
        time.minute = (minutes + 60) % 60;
        time.second = second;
        times.push_back(time);
      }
    }
    const std::vector<int64_t> expected = mktimeInChild(change.zone, times);
    ASSERT_EQ(expected.size(), times.size());
    DateReader nativeStamps(*zone);
    TimeTextReader csvTimes(*zone);
    for (size_t i = 0; i < times.size(); ++i) {
      const std::string stamp = stampOf(times[i]);
      ASSERT_NE(expected[i], kNone) << stamp;
      EXPECT_EQ(zone->toSeconds(times[i]), expected[i]) << stamp;
      EXPECT_EQ(nativeStamps.read(stamp), static_cast<double>(expected[i])) << stamp;
      EXPECT_EQ(csvTimes.read(stamp), static_cast<double>(expected[i])) << stamp;
    }
  }
}

// The local zone is the one TZ names as it stands when it is looked up
// (a zone of the database, a fixed TZ text, or, for anything else the C
// library takes, the C library itself); a zone by name is a zone of the
// database, UTC, a fixed offset, or TZ's own text, and nothing else.
TEST(TimeZone, LocalFollowsTzAndNamedTakesOnlyWhatItCanRepresent) {
  const CivilTime noon{2004, 7, 1, 12, 0, 0};
  const int64_t noonUtc = 1088683200;
  const struct {
    const char* tz;
    int64_t east;
    bool cLibrary;
  } locals[] = {
      {"Europe/Berlin", 7200, false}, {":Europe/Berlin", 7200, false}, {"JST-9", 32400, false},
      {"UTC0", 0, false},             {"<+0330>-3:30", 12600, false}, {"", 0, false},
      {"EST5EDT,M3.2.0,M11.1.0", -14400, true},
  };
  for (const auto& local : locals) {
    dynnet_test::setTimeZone(local.tz);
    const TimeZone zone = TimeZone::local();
    EXPECT_EQ(zone.toSeconds(noon), noonUtc - local.east) << local.tz;
    EXPECT_EQ(zone.usesCLibrary(), local.cLibrary) << local.tz;
    EXPECT_EQ(zone.name(), local.tz);
  }
  dynnet_test::setTimeZone("UTC0");

  const struct {
    const char* name;
    std::optional<int64_t> east;  // none: refused
    const char* why;
  } names[] = {
      {"Europe/Berlin", 7200, ""},
      {":America/Sao_Paulo", -10800, ""},
      {"UTC", 0, ""},
      {"JST-9", 32400, ""},
      {"UTC0", 0, ""},  // TZ's own text
      {"Mars/Olympus", std::nullopt, "unknown time zone 'Mars/Olympus'"},
      {"", std::nullopt, "unknown time zone ''"},
      {"../zoneinfo/UTC", std::nullopt, "unknown"},
      {"/etc/passwd", std::nullopt, "unknown"},
      {"Fixed/UTC+01:00:00", std::nullopt, "unknown"},
      {"AB-1", std::nullopt, "unknown"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", std::nullopt, "daylight saving time"},
  };
  for (const auto& name : names) {
    std::string why;
    const std::optional<TimeZone> zone = TimeZone::named(name.name, &why);
    ASSERT_EQ(zone.has_value(), name.east.has_value()) << name.name;
    if (zone) {
      EXPECT_EQ(zone->toSeconds(noon), noonUtc - *name.east) << name.name;
    } else {
      EXPECT_NE(why.find(name.why), std::string::npos) << name.name << ": " << why;
    }
  }
  // A TZ text with daylight saving time is taken when it is TZ itself.
  dynnet_test::setTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::optional<TimeZone> own = TimeZone::named("CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->toSeconds(noon), noonUtc - 7200);
  dynnet_test::setTimeZone("UTC0");
}
