// The timeline's arithmetic: records per bucket, the bucket of a time and
// where a bucket begins, and the readout's date-time text.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "app/Timeline.h"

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
