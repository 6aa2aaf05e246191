// The timeline's arithmetic: records per bucket, the bucket of a time and
// where a bucket begins, and the readout's date-time text.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "app/Timeline.h"
#include "app/TimelineAxis.h"

namespace {

std::vector<uint64_t> countsOf(const TimelineBuckets& buckets) {
  std::vector<uint64_t> counts;
  for (int i = 0; i < buckets.bucketCount(); ++i) counts.push_back(buckets.count(i));
  return counts;
}

}  // namespace

TEST(Timeline, CountsEachRecordInTheBucketOfItsTime) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    double minTime, maxTime;
    int bucketCount;
    std::vector<double> times;
    std::vector<uint64_t> counts;
  } cases[] = {
      {"ends of the range", 0, 10, 5, {0, 1.999, 2, 9.999, 10}, {2, 1, 0, 0, 2}},
      {"outside the range counts nowhere", 100, 110, 2, {99.9, 110.1, nan, 105, 104.9}, {1, 1}},
      {"one instant is one bucket", 7, 7, 50, {7, 7, 7, 8}, {3}},
      {"no range at all", 10, 0, 4, {5}, {}},
      {"no buckets asked", 0, 10, 0, {5}, {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const TimelineBuckets buckets =
        countRecords(row.times, row.minTime, row.maxTime, row.bucketCount, [](double t) { return t; });
    EXPECT_EQ(countsOf(buckets), row.counts);
    uint64_t peak = 0;
    for (const uint64_t count : row.counts) peak = std::max(peak, count);
    EXPECT_EQ(buckets.peak(), peak);
  }
}

TEST(Timeline, ABucketBeginsAtTheFirstTimeItCounts) {
  // Ranges whose bucket width is no round number: the start of every bucket
  // is a time that counts in it, and the time just before counts in the one
  // before. A seek to a bucket's start shows that bucket as the current one.
  // (Where a bucket is narrower than the spacing of doubles, no time counts
  // in it; its start is the first time of a later bucket.)
  const struct {
    double minTime, maxTime;
    int bucketCount;
    bool everyBucketHoldsATime;
  } ranges[] = {{983700000.0, 983705400.0, 777, true},
                {0.1, 0.7, 3, true},
                {-5e8, 1.3e9, 4096, true},
                {1e9, 1e9 + 1e-6, 10, false}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.bucketCount);
    const TimelineBuckets buckets(range.minTime, range.maxTime, range.bucketCount);
    ASSERT_EQ(buckets.bucketCount(), range.bucketCount);
    EXPECT_EQ(buckets.bucketStart(0), range.minTime);
    EXPECT_EQ(buckets.bucketEnd(range.bucketCount - 1), range.maxTime);
    for (int i = 0; i < range.bucketCount; ++i) {
      const double start = buckets.bucketStart(i);
      if (range.everyBucketHoldsATime) {
        ASSERT_EQ(buckets.bucketOf(start), i) << start;
        if (i > 0) {
          ASSERT_EQ(buckets.bucketOf(std::nextafter(start, -1e300)), i - 1);
        }
      } else {
        ASSERT_GE(buckets.bucketOf(start), i) << start;
        if (i > 0) {
          ASSERT_LT(buckets.bucketOf(std::nextafter(start, -1e300)), i);
        }
      }
      ASSERT_EQ(buckets.bucketEnd(i), i + 1 < range.bucketCount ? buckets.bucketStart(i + 1) : range.maxTime);
    }
    // Times outside the range belong to the nearest end.
    EXPECT_EQ(buckets.bucketOf(range.minTime - 1), 0);
    EXPECT_EQ(buckets.bucketOf(range.maxTime + 1), range.bucketCount - 1);
  }
  EXPECT_EQ(TimelineBuckets().bucketOf(0), -1);
}

TEST(Timeline, BucketCountFollowsThePixelsUpToACap) {
  EXPECT_EQ(timelineBucketCount(0), 1);
  EXPECT_EQ(timelineBucketCount(640), 640);
  EXPECT_EQ(timelineBucketCount(100000), kMaxTimelineBuckets);
}

TEST(Timeline, DateTimeTextIsLocalTimeToTheSecond) {
  const struct {
    const char* tz;
    double time;
    const char* text;
  } cases[] = {
      {"UTC0", 983700000.0, "2001-03-04 10:00:00"},
      {"UTC0", 983700000.999, "2001-03-04 10:00:00"},
      {"UTC0", -0.5, "1969-12-31 23:59:59"},
      {"EST5", 983700000.0, "2001-03-04 05:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1000000000.0, "2001-09-09 03:46:40"},
      {"UTC0", std::numeric_limits<double>::infinity(), "-"},
      {"UTC0", std::numeric_limits<double>::quiet_NaN(), "-"},
      {"UTC0", 1e300, "-"},
  };
  for (const auto& row : cases) {
    dynnet_test::setTimeZone(row.tz);
    EXPECT_EQ(localDateTimeText(row.time), row.text) << row.tz << " " << row.time;
  }
  dynnet_test::setTimeZone("UTC0");
}

namespace {

double utcSeconds(int64_t year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<double>(*TimeZone::utc().toSeconds({year, month, day, hour, minute, second}));
}

std::vector<std::string> labelsOf(const std::vector<TimelineTick>& ticks) {
  std::vector<std::string> labels;
  for (const TimelineTick& tick : ticks) labels.push_back(tick.label);
  return labels;
}

}  // namespace

// The axis takes the finest natural step whose ticks keep their labels
// apart, each tick at a whole step on the zone's clock, labelled in the
// step's unit (a midnight among hours shows its date).
TEST(TimelineAxis, TicksFallOnNaturalStepsOfTheZonesClock) {
  const TimeZone utc = TimeZone::utc();
  const TimeZone berlin = *TimeZone::named("Europe/Berlin");
  const struct {
    const char* what;
    double from, to;
    int pixels;
    const TimeZone* zone;
    std::vector<std::string> labels;
    double firstTick;
  } cases[] = {
      {"90 minutes over 700 px: quarter hours", utcSeconds(2001, 3, 4, 10, 7), utcSeconds(2001, 3, 4, 11, 37), 700,
       &utc, {"10:15", "10:30", "10:45", "11:00", "11:15", "11:30"}, utcSeconds(2001, 3, 4, 10, 15)},
      {"two days over 560 px: six hours, midnight as its date", utcSeconds(2004, 5, 25, 1), utcSeconds(2004, 5, 27),
       560, &utc, {"06:00", "12:00", "18:00", "05-26", "06:00", "12:00", "18:00", "05-27"},
       utcSeconds(2004, 5, 25, 6)},
      {"two-day steps across a leap February", utcSeconds(2004, 2, 27), utcSeconds(2004, 3, 2, 12), 300, &utc,
       {"02-27", "02-29", "03-01"}, utcSeconds(2004, 2, 27)},
      {"193 days over 1000 px: months", utcSeconds(2004, 4, 15), utcSeconds(2004, 10, 26), 1000, &utc,
       {"2004-05", "2004-06", "2004-07", "2004-08", "2004-09", "2004-10"}, utcSeconds(2004, 5, 1)},
      {"weeks start again on each month's first", utcSeconds(2004, 1, 1), utcSeconds(2004, 2, 20), 600, &utc,
       {"01-01", "01-08", "01-15", "01-22", "02-01", "02-08", "02-15"}, utcSeconds(2004, 1, 1)},
      {"30 years over 600 px: five years", utcSeconds(1981, 6, 1), utcSeconds(2011, 6, 1), 600, &utc,
       {"1985", "1990", "1995", "2000", "2005", "2010"}, utcSeconds(1985, 1, 1)},
      {"Berlin's midnights, an hour before UTC's", utcSeconds(2004, 5, 24, 12), utcSeconds(2004, 5, 27, 12), 300,
       &berlin, {"05-25", "05-26", "05-27"}, utcSeconds(2004, 5, 24, 22)},
      {"70 s over 500 px: 15 seconds", utcSeconds(2004, 5, 26, 13, 59, 50), utcSeconds(2004, 5, 26, 14, 1, 0), 500,
       &utc, {"14:00:00", "14:00:15", "14:00:30", "14:00:45", "14:01:00"}, utcSeconds(2004, 5, 26, 14)},
  };
  for (const auto& c : cases) {
    const auto ticks = timelineTicks(c.from, c.to, c.pixels, *c.zone);
    std::vector<std::string> labels = labelsOf(ticks);
    if (labels.size() > c.labels.size()) labels.resize(c.labels.size());
    EXPECT_EQ(labels, c.labels) << c.what;
    ASSERT_FALSE(ticks.empty()) << c.what;
    EXPECT_EQ(ticks.front().time, c.firstTick) << c.what;
    for (size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_GE(ticks[i].time, c.from) << c.what;
      EXPECT_LE(ticks[i].time, c.to) << c.what;
      if (i == 0) continue;
      EXPECT_GE((ticks[i].time - ticks[i - 1].time) * c.pixels / (c.to - c.from), 0.5 * kTimelineTickSpacing)
          << c.what;
    }
  }
  // Time elapsed from an origin: days counted from it, not months.
  const double origin = 1000.0;
  EXPECT_EQ(labelsOf(timelineTicks(origin, origin + 10 * 86400.0, 700, utc, origin)),
            (std::vector<std::string>{"day 0", "day 1", "day 2", "day 3", "day 4", "day 5", "day 6", "day 7", "day 8",
                                      "day 9", "day 10"}));
  EXPECT_EQ(labelsOf(timelineTicks(origin, origin + 7200.0, 400, utc, origin)),
            (std::vector<std::string>{"day 0", "00:30", "01:00", "01:30", "02:00"}));
  // No axis for a range of one instant, one not finite, or no room.
  EXPECT_TRUE(timelineTicks(5.0, 5.0, 800, utc).empty());
  EXPECT_TRUE(timelineTicks(0.0, std::numeric_limits<double>::infinity(), 800, utc).empty());
  EXPECT_TRUE(timelineTicks(0.0, 1e6, 0, utc).empty());
}
